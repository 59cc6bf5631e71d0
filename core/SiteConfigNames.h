// The site's configuration folder, written by the configuration tool and removed by the uninstaller.
#pragma once

#include <string_view>

namespace SiteConfigName {
// Below the installation folder.
inline constexpr std::wstring_view Folder = L"Config";
inline constexpr std::wstring_view SettingsFile = L"TnSshServer-Settings.wst";
inline constexpr std::wstring_view HostKeysFile = L"TnSshServer-HostKeys.wst";
// Every file the configuration tool writes into the folder.
inline constexpr std::wstring_view Files[] = {SettingsFile, HostKeysFile};
} // namespace SiteConfigName
