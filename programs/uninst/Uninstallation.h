// Carrying out a command list in an order that is safe whatever the order of the list: the service is
// stopped and the site's programs ended first, then the programs unregister themselves while their files
// still exist, then files go before their folders, and the uninstall entry goes last (or, when the
// uninstaller's own first file must wait, just before that file and the folders holding it).
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "programs/uninst/UninstallCommandList.h"

namespace UninstallationText {
inline constexpr std::wstring_view StoppingService = L"Stopping service '";
inline constexpr std::wstring_view EndingProcesses = L"Ending processes of '";
inline constexpr std::wstring_view RunningUninstallStep = L"Running the uninstallation step of '";
inline constexpr std::wstring_view UnregisteringServer = L"Unregistering server '";
inline constexpr std::wstring_view UnregisteringService = L"Unregistering service '";
inline constexpr std::wstring_view KeepingService = L"Keeping the registration of service '";
inline constexpr std::wstring_view RemovingTnLsa = L"Removing the authentication package set-up";
inline constexpr std::wstring_view ShareGivenBackBefore =
    L"The site's share of the authentication package was given back before: the count is left as it is";
inline constexpr std::wstring_view ShareNotHeld =
    L"The site holds no recorded share of the authentication package: the count is left as it is";
inline constexpr std::wstring_view RestoringFile = L"Restoring overwritten file '";
inline constexpr std::wstring_view RestoringFailed = L"Restoring overwritten file failed: ";
inline constexpr std::wstring_view KeepingEntry = L"Keeping the uninstall entry with the commands not yet done: '";
inline constexpr std::wstring_view KeepingConfiguration = L"Keeping the site's configuration for the reinstallation";
inline constexpr std::wstring_view Close = L"'";
inline constexpr std::wstring_view Error = L"ERROR: ";
} // namespace UninstallationText

struct UninstallationOptions
{
    bool reinstall = false; // keep the site's configuration and its registry key
    bool skipUnregSvc = false; // leave the service registered
    std::wstring mainFile; // the uninstaller's own first executable, deleted with the files
    std::wstring shareHolder; // the site's service name, whose share of the authentication package is given back
    bool shareRecordRequired = false; // the share is given back only when its record says it is held
    std::wstring ownEntryKey; // the site's uninstall entry (below HKLM): deleted only when nothing is left to do
    // Called with what is left to do after each step that must not run twice (empty: not called).
    std::function<void(const UninstallCommandList&)> progress;
    // When set, mainFile still runs: unless work is left, the file and the folders of the list that hold it
    // wait until everything else, the uninstall entry included, is done; then this is called with the result
    // bits so far and returns once mainFile can go.
    std::function<void(DWORD)> sitePartDone;
};

// Executes the list; returns the result bits (restart and failure bits of UninstallResult; with sitePartDone
// those it was called with). left receives
// what could not be done (a command whose step failed and whose object is still there), with the context
// commands (feedback, folder, service) and, when anything is left, the own entry's key last; it holds no
// work when the uninstallation is complete.
DWORD ExecuteUninstallCommands(const UninstallCommandList& list, const UninstallationOptions& options,
                               UninstallCommandList& left);

// Whether a list left by ExecuteUninstallCommands names anything still to do besides deleting the own entry.
bool HasWorkLeft(const UninstallCommandList& left, const std::wstring& ownEntryKey);
