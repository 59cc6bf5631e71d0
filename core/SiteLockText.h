#pragma once
// What the installer and the uninstaller print about a site's lock (SiteLockName) when another process holds it.
#include <string_view>

namespace SiteLockText {
inline constexpr std::wstring_view Waiting = L"Waiting for another installation or uninstallation of '";
inline constexpr std::wstring_view WaitingEnd = L"' to end";
inline constexpr std::wstring_view Busy = L"Another installation or uninstallation of '";
inline constexpr std::wstring_view BusyEnd = L"' is still running. Try again when it has ended.";
} // namespace SiteLockText
