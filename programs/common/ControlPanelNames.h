// Names the control panel shares with the uninstaller and the tests.
#pragma once

#include <string>
#include <string_view>

namespace ControlPanelName {
// The switch of the control panel's own uninstallation step (the uninstaller's "-execUninst").
inline constexpr std::wstring_view UninstallSwitch = L"-uninstall";
inline constexpr std::wstring_view StartMinimizedSwitch = L"-startMinimized";
// Per-user settings of each site's panel: HKCU\<SettingsRoot>\<service name>.
inline constexpr std::wstring_view SettingsRoot = L"Software\\Tandrel\\Control Panel";
} // namespace ControlPanelName

// HKCU-relative key of the panel settings of the site with this service name.
inline std::wstring ControlPanelSettingsKey(std::wstring_view serviceName)
{
    return std::wstring(ControlPanelName::SettingsRoot) + L"\\" + std::wstring(serviceName);
}
