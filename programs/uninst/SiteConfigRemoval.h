// The site's own configuration: the files the configuration tool wrote below the installation folder
// and the site's key under the product key. Kept when the site is reinstalled.
#pragma once

#include <string>
#include <string_view>

#include "programs/uninst/PathRemoval.h"

namespace SiteConfigRemovalText {
inline constexpr std::wstring_view DeletingKey = L"Deleting registry key 'HKEY_LOCAL_MACHINE\\";
inline constexpr std::wstring_view DeletingKeyFailed = L"Deleting registry key failed: ";
inline constexpr std::wstring_view Close = L"'";
} // namespace SiteConfigRemovalText

// Deletes the configuration files in installDir\Config, then the folder when nothing else is in it.
void RemoveSiteConfigFiles(const std::wstring& installDir, PathRemoval& removal);

// Deletes HKEY_LOCAL_MACHINE\subKey with everything below it; a missing key counts as deleted.
// Returns false (after printing why) when the key stays.
bool DeleteMachineKey(const std::wstring& subKey);

// The site's key under the product key, named after the site's service.
std::wstring SiteKeyPath(const std::wstring& serviceName);
