#include "installer/PendingSteps.h"

#include "installer/InstallerState.h"

PendingStepError::PendingStepError(std::wstring_view stepName)
    : WStrException(std::wstring(TextPrefix) + std::wstring(stepName))
{
}

namespace PendingSteps
{
// A fresh site has no uninstall entry to run.
void UninstallExisting(std::wstring_view existingKeyName, std::wstring_view)
{
    if (ReadUninstallValue(existingKeyName, L"UninstallString").empty() ||
        ReadUninstallValue(existingKeyName, L"UninstallParam").empty())
        return;
    throw PendingStepError(L"UninstallExisting");
}

void MoveExistingInstallationDir(std::wstring_view)
{
    if (InstallerState().renameExistingDir.empty())
        return;
    throw PendingStepError(L"MoveExistingInstallationDir");
}

INT_PTR ShowInstallerWindow(InstallerWindowData&) { throw PendingStepError(L"ShowInstallerWindow"); }
}
