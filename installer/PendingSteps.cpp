#include "installer/PendingSteps.h"

PendingStepError::PendingStepError(std::wstring_view stepName)
    : WStrException(std::wstring(TextPrefix) + std::wstring(stepName))
{
}

namespace PendingSteps
{
bool IsServiceRunning(std::wstring_view) { throw PendingStepError(L"IsServiceRunning"); }
bool IsControlPanelOpen(std::wstring_view) { throw PendingStepError(L"IsControlPanelOpen"); }

void UninstallExisting(std::wstring_view, std::wstring_view) { throw PendingStepError(L"UninstallExisting"); }
void MoveExistingInstallationDir(std::wstring_view) { throw PendingStepError(L"MoveExistingInstallationDir"); }

std::wstring ProgramsFolder() { throw PendingStepError(L"ProgramsFolder"); }
SiteShortcuts::SiteShortcuts(const std::wstring&, const std::wstring&) { throw PendingStepError(L"CreateShortcut"); }
RegisterService::RegisterService(const std::wstring&) { throw PendingStepError(L"RegisterService"); }
SetupTnLsa::SetupTnLsa() { throw PendingStepError(L"SetupTnLsa"); }
RegisterServer::RegisterServer(const std::wstring&) { throw PendingStepError(L"RegisterServer"); }
RegisterUninstaller::RegisterUninstaller(const std::wstring&, const std::wstring&, const std::wstring&,
                                         const std::wstring&, const std::wstring&)
{
    throw PendingStepError(L"RegisterUninstaller");
}

void UpgradePasswordCache() { throw PendingStepError(L"UpgradePasswordCache"); }
void MarkFirstRun() { throw PendingStepError(L"MarkFirstRun"); }
void RunConfigurationTool() { throw PendingStepError(L"RunConfigurationTool"); }
void RestartService(std::wstring_view) { throw PendingStepError(L"RestartService"); }
bool CheckAuthenticationPackage() { throw PendingStepError(L"CheckAuthenticationPackage"); }
void StartControlPanel(bool) { throw PendingStepError(L"StartControlPanel"); }

INT_PTR ShowInstallerWindow(InstallerWindowData&) { throw PendingStepError(L"ShowInstallerWindow"); }
}
