#pragma once
// Names of the shared authentication package: its file, its entry in "Authentication Packages" and the
// registry value that counts the installations using it.
#include <string_view>
#include "core/PackageFileNames.h"

namespace TnLsaNames {
inline constexpr std::wstring_view FileName = PackageFileName::AuthenticationPackage;
inline constexpr std::wstring_view PackageListName = L"TnLsa";
// Opened in the 32-bit registry view.
inline constexpr std::wstring_view RefCountKeyPath = L"HKLM\\SOFTWARE\\Tandrel\\TnLsa";
inline constexpr std::wstring_view RefCountValueName = L"RefCount";
} // namespace TnLsaNames
