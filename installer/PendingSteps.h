#pragma once
// Installation steps whose implementation has not been added yet. Each stands in for the real function or
// operation under the same name and stops the run, when it is reached, with an exception naming the step.
// Adding the real step means deleting its entry here (class or function and its using-declaration) and
// including the real header in installer/InstallationRun.cpp.
#include <windows.h>
#include <string>
#include <string_view>
#include "foundation/WException.h"
#include "upgrade/ExistingInstallation.h"

// Raised by a step that is not available; the run ends with 150.
class PendingStepError : public WStrException
{
public:
    static constexpr std::wstring_view TextPrefix = L"Installation step not available yet: ";
    explicit PendingStepError(std::wstring_view stepName);
};

namespace PendingSteps
{
// Service and control-panel state.
bool IsServiceRunning(std::wstring_view serviceName);
bool IsControlPanelOpen(std::wstring_view siteName);

// The existing installation and its directory.
void UninstallExisting(std::wstring_view existingKeyName, std::wstring_view siteName);
void MoveExistingInstallationDir(std::wstring_view siteName);

// The installation operations.
std::wstring ProgramsFolder();
class SiteShortcuts
{
public:
    SiteShortcuts(const std::wstring& programMenuFolder, const std::wstring& siteName);
    void Commit() {}
};
class RegisterService
{
public:
    explicit RegisterService(const std::wstring& path);
    void Commit() {}
};
class SetupTnLsa
{
public:
    SetupTnLsa();
    void Commit() {}
};
class RegisterServer
{
public:
    explicit RegisterServer(const std::wstring& path);
    void Commit() {}
};
class RegisterUninstaller
{
public:
    RegisterUninstaller(const std::wstring& keyName, const std::wstring& displayName,
                        const std::wstring& productName, const std::wstring& version,
                        const std::wstring& versionInfo);
    void Commit() {}
};

// The post-installation steps.
inline constexpr std::wstring_view RestartNoticeText =
    L"Public key authentication, as well as virtual accounts that use a custom security context, will not be "
    L"fully operational until Windows is restarted.";
void UpgradePasswordCache();
void MarkFirstRun();
void RunConfigurationTool();
void RestartService(std::wstring_view siteName);
bool CheckAuthenticationPackage();
void StartControlPanel(bool minimised);

// The installer window: edits acceptEULA, installDir and startControlPanel in place; returns IDOK or IDCANCEL.
struct InstallerWindowData
{
    bool& acceptEULA;
    std::wstring& installDir;
    bool& startControlPanel;
    const ExistingInstallations& installations;
};
INT_PTR ShowInstallerWindow(InstallerWindowData& data);
}

using PendingSteps::IsServiceRunning;
using PendingSteps::IsControlPanelOpen;
using PendingSteps::UninstallExisting;
using PendingSteps::MoveExistingInstallationDir;
using PendingSteps::ProgramsFolder;
using PendingSteps::SiteShortcuts;
using PendingSteps::RegisterService;
using PendingSteps::SetupTnLsa;
using PendingSteps::RegisterServer;
using PendingSteps::RegisterUninstaller;
using PendingSteps::RestartNoticeText;
using PendingSteps::UpgradePasswordCache;
using PendingSteps::MarkFirstRun;
using PendingSteps::RunConfigurationTool;
using PendingSteps::RestartService;
using PendingSteps::CheckAuthenticationPackage;
using PendingSteps::StartControlPanel;
using PendingSteps::InstallerWindowData;
using PendingSteps::ShowInstallerWindow;
