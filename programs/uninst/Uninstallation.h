// Carrying out a command list in an order that is safe whatever the order of the list: the service is
// stopped and the site's programs ended first, then the programs unregister themselves while their files
// still exist, then files go before their folders, and the uninstall entry goes last.
#pragma once

#include <windows.h>

#include <string>

#include "programs/uninst/UninstallCommandList.h"

namespace UninstallationText {
inline constexpr std::wstring_view StoppingService = L"Stopping service '";
inline constexpr std::wstring_view EndingProcesses = L"Ending processes of '";
inline constexpr std::wstring_view RunningUninstallStep = L"Running the uninstallation step of '";
inline constexpr std::wstring_view UnregisteringServer = L"Unregistering server '";
inline constexpr std::wstring_view UnregisteringService = L"Unregistering service '";
inline constexpr std::wstring_view KeepingService = L"Keeping the registration of service '";
inline constexpr std::wstring_view KeepingEntry = L"Keeping the uninstall entry while the service remains: '";
inline constexpr std::wstring_view RemovingTnLsa = L"Removing the authentication package set-up";
inline constexpr std::wstring_view KeepingConfiguration = L"Keeping the site's configuration for the reinstallation";
inline constexpr std::wstring_view Close = L"'";
inline constexpr std::wstring_view Error = L"ERROR: ";
} // namespace UninstallationText

struct UninstallationOptions
{
    bool reinstall = false; // keep the site's configuration and its registry key
    bool skipUnregSvc = false; // leave the service registered
    std::wstring mainFile; // the uninstaller's own first executable, deleted with the files
};

// Executes the list; returns the result bits (restart and failure bits of UninstallResult).
DWORD ExecuteUninstallCommands(const UninstallCommandList& list, const UninstallationOptions& options);
