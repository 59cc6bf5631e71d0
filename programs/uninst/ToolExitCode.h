// The exit code of a run without a result channel, as deployment tools read an uninstallation's outcome.
#pragma once

#include <windows.h>

namespace ToolExitCode {
constexpr DWORD Removed = 0;
constexpr DWORD UsageError = 87; // ERROR_INVALID_PARAMETER
constexpr DWORD Cancelled = 1602; // ERROR_INSTALL_USEREXIT
constexpr DWORD Failed = 1603; // ERROR_INSTALL_FAILURE
constexpr DWORD NoSuchSite = 1605; // ERROR_UNKNOWN_PRODUCT
constexpr DWORD SiteBusy = 1618; // ERROR_INSTALL_ALREADY_RUNNING
constexpr DWORD RemovedRestartFinishes = 3010; // ERROR_SUCCESS_REBOOT_REQUIRED
} // namespace ToolExitCode

// The code for an uninstallation result (core/UninstallResult.h); siteInstalled: the uninstall entry still
// names a command list, which tells a site that is not installed from one whose list cannot be read.
DWORD ToolExitCodeOf(DWORD result, bool siteInstalled);
