#pragma once
// A site's registry key under the product key.
#include <windows.h>

#include <string_view>

#include "winsys/UniqueHandle.h"

inline constexpr std::wstring_view ProductRegistryKey = L"SOFTWARE\\Tandrel";

// Opens HKLM\SOFTWARE\Tandrel\<name> for querying and setting values, or creates it so that only
// LocalSystem and Administrators can use it. Raises SystemError.
Ravix::UniqueHKey OpenSiteKey(std::wstring_view name);
