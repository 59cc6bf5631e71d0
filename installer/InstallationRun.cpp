#include "installer/InstallationRun.h"
#include <objbase.h>
#include <shlobj.h>
#include <optional>
#include "foundation/Console.h"
#include "installer/CmdLine.h"
#include "installer/ExitCodes.h"
#include "installer/InstallerState.h"
#include "installer/Options.h"
#include "installer/PostInstallation.h"
#include "installer/Preconditions.h"
#include "installer/ServiceControl.h"
#include "installer/ProductInfo.h"
#include "installer/SilentExit.h"
#include "installer/SiteInfo.h"
#include "installer/SiteNames.h"
#include "InstallLib/InstallTargets.h"
#include "InstallLib/MakeInstallDir.h"
#include "InstallLib/ProductKey.h"
#include "InstallLib/RegisterServer.h"
#include "InstallLib/RegisterService.h"
#include "InstallLib/RegisterUninstaller.h"
#include "InstallLib/RunUninstallCommands.h"
#include "InstallLib/SecureInstallDir.h"
#include "InstallLib/SetupTnLsa.h"
#include "InstallLib/SiteConfigurationRollback.h"
#include "InstallLib/SiteShortcuts.h"
#include "InstallLib/ShellFolders.h"
#include "InstallLib/WriteFileFromBuffer.h"
#include "InstallLib/WriteFilesFromLzmaStream.h"
#include "upgrade/ExistingInstallation.h"
#include "upgrade/MoveExistingInstallationDir.h"
#include "upgrade/RenameExistingDirCheck.h"
#include "upgrade/SiteDirectory.h"
#include "upgrade/UninstallExisting.h"
#include "ui/InstallerWindow.h"
#include "ui/RenamePromptBox.h"
#include "upgrade/RenamePrompt.h"
#include "winsys/ComResult.h"
#include "winsys/Path.h"
#include "winsys/RegDeleteValue.h"
#include "winsys/SystemDlls.h"

namespace
{
constexpr std::wstring_view MarkerFileName = L"pelvarh.dir";
constexpr std::wstring_view ServerFileName = L"TnSshServer.exe";
constexpr std::wstring_view ConfigurationToolFileName = L"TssCfgManip.exe";
constexpr std::wstring_view TermInfoDirName = L"TermInfo";
constexpr DWORD TermInfoDirFlags = MakeInstallDir::NoParents | MakeInstallDir::SecurityOnlyHere;
constexpr DWORD ProgramMenuDirFlags = MakeInstallDir::SecurityOnlyHere;

// COM for the run's thread, uninitialised when the run ends.
class ComApartment
{
public:
    ComApartment()
    {
        Ravix::CComResult<1> result(L"CoInitializeEx()", CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    }
    ~ComApartment() { CoUninitialize(); }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
};

// The directory the installer window starts with.
std::wstring InitialInstallDir(const ExistingInstallations& installations)
{
    const std::wstring& defaultName = DefaultSiteNames().defaultName;
    if (const std::optional<ExistingInstallation> existing = FindExistingInstallation(installations, defaultName))
        return existing->targetDir;
    if (!installations.empty())
        return installations.front().targetDir;
    return JoinPath(ProgramFilesDir(), defaultName);
}

// Loaded by full path from the system folder; it stays loaded until the process exits.
void LoadRichEditLibrary()
{
    Ravix::LoadRichEditDll();
}

// Steps 12 to 14: the installer window, or the checks of an unattended choice.
void ChooseSiteAndDirectory(const ExistingInstallations& installations)
{
    InstallerStateRecord& state = InstallerState();
    if (state.interactive && (state.installDir.empty() || !state.acceptEULA))
    {
        if (state.installDir.empty())
            state.installDir = InitialInstallDir(installations);
        LoadRichEditLibrary();
        InstallerWindowData data{state.acceptEULA, state.installDir, TssInstallerState().startControlPanel,
                                 installations};
        if (ShowInstallerWindow(data) != IDOK)
            throw SilentExit{ExitCode::UserAborted};
        return;
    }
    if (!state.renameExistingDir.empty())
    {
        const std::wstring message = ValidateRenameExistingDir(installations);
        if (!message.empty())
        {
            PrintLine(message);
            throw SilentExit{ExitCode::RenameExistingDirRejected};
        }
    }
    if (!state.acceptEULA)
    {
        Print(EulaNotAcceptedText);
        throw SilentExit{ExitCode::EulaNotAccepted};
    }
}

// Whether the site's service runs now; any failure counts as not running.
bool ServiceWasRunning(const std::wstring& normalisedSiteName)
{
    try
    {
        return IsServiceRunning(ServiceNameForSite(normalisedSiteName));
    }
    catch (...)
    {
        return false;
    }
}

// Removes one installer-continuation value of an earlier run; a missing value or any failure is ignored.
void DeleteContinuationValue(const std::wstring& valueName)
{
    Ravix::CRegDeleteValue<0, 0> deletion(InstallerRunKeyPath, valueName);
}

void ShowCompletionBox(bool restartNoticeApplies)
{
    std::wstring text = CompletionText() + L"\n";
    std::wstring caption(CompletedBoxCaption);
    UINT type = MB_ICONINFORMATION;
    if (restartNoticeApplies)
    {
        text += L"\n";
        text += RestartNoticeText;
        text += L"\n";
        caption += RestartRecommendedCaptionSuffix;
        if ((InstallerState().abortOnWarningMask & WarningBit::RestartRecommended) == 0)
            type = MB_ICONWARNING;
    }
    MessageBoxW(nullptr, text.c_str(), caption.c_str(), type);
}

// Steps 15 to 45: preparation, the installation operations, post-installation, completion and commit.
// The operations are locals: leaving early destroys them in reverse order, which rolls them back.
void InstallSite(const ExistingInstallations& installations)
{
    InstallerStateRecord& state = InstallerState();
    TssInstallerStateRecord& tssState = TssInstallerState();

    SecureInstallDir secureInstallDir;
    secureInstallDir.CheckFileSystem();
    CreateProductKey();

    const std::wstring registeredSiteName = RegisteredSiteName(installations);
    const std::wstring normalisedSiteName = NormaliseSiteName(registeredSiteName);
    if (!tssState.startService && ServiceWasRunning(normalisedSiteName))
        tssState.startService = true;
    if (!tssState.startControlPanel && !state.interactive && IsControlPanelOpen(normalisedSiteName))
    {
        tssState.controlPanelWasRunning = true;
        tssState.startControlPanel = true;
    }

    const std::wstring siteName = SiteNameFromDirectory(state.installDir);
    SelectSite(siteName);
    UninstallExisting(registeredSiteName, siteName);
    DeleteContinuationValue(InstallerRunValueName(SelectedSite().FormerName()));
    DeleteContinuationValue(InstallerRunValueName(siteName));
    MoveExistingInstallationDir(siteName);
    RecordRunUninstallCommands(SelectedSite().ServiceName());

    const std::wstring& installDir = state.installDir;
    secureInstallDir.MakeSecuredDir();
    MakeInstallDir termInfoDir(JoinPath(installDir, TermInfoDirName), nullptr, TermInfoDirFlags);
    WriteFilesFromLzmaStream packageFiles;
    packageFiles.Extract(InstallTargets{installDir, {}, {}, {}}, WriteFilesFromLzmaStream::AllGroups);
    WriteFileFromBuffer markerFile;
    markerFile.Write(JoinPath(installDir, MarkerFileName), nullptr, 0);
    const std::wstring programMenuFolder = JoinPath(ProgramsFolder(), siteName);
    MakeInstallDir programMenuDir(programMenuFolder, nullptr, ProgramMenuDirFlags);
    SiteShortcuts shortcuts(programMenuFolder, siteName);
    RegisterService service(JoinPath(installDir, ServerFileName));
    SetupTnLsa authenticationPackage;
    RegisterServer server(JoinPath(installDir, ConfigurationToolFileName));
    RegisterUninstaller uninstaller(siteName, siteName + L" " + std::wstring(ProductVersion) + L" (remove only)",
                                    std::wstring(ProductName), std::wstring(ProductVersion), std::wstring());

    SiteConfigurationRollback siteConfiguration(installDir, SelectedSite().ServiceName());
    UpgradePasswordCache();
    MarkFirstRun();
    RunConfigurationTool();
    NotifyAssociationsChanged();
    if (tssState.startService)
        RestartService(siteName);
    const bool restartNoticeApplies = CheckAuthenticationPackage();

    PrintLine(CompletionText());
    if (state.interactive)
        ShowCompletionBox(restartNoticeApplies);

    siteConfiguration.Commit();
    server.Commit();
    authenticationPackage.Commit();
    service.Commit();
    uninstaller.Commit();
    shortcuts.Commit();
    programMenuDir.Commit();
    packageFiles.Commit();
    markerFile.Commit();
    termInfoDir.Commit();
    if (MakeInstallDir* installDirOperation = secureInstallDir.DirOperation())
        installDirOperation->Commit();

    if (tssState.startControlPanel)
        StartControlPanel(tssState.controlPanelWasRunning);
}
}

std::wstring CompletionText()
{
    return std::wstring(ProductName) + L" " + std::wstring(ProductVersion) + L" installation completed.";
}

void RunInstallation()
{
    ComApartment com;
    DefaultSiteNames();
    SetRenamePrompt(ShowRenamePromptBox);

    CmdLine cmdLine(GetCommandLineW(), CmdLine::InstallerFlags);
    ReadInstallerOptions(cmdLine);
    ReadProductOptions(cmdLine);
    cmdLine.CheckAllUsed();

    InstallerStateRecord& state = InstallerState();
    if (state.interactive)
        TssInstallerState().startControlPanel = true;
    RequireAdministrator();
    CheckWindowsVersion();
    const ExistingInstallations installations = LoadExistingInstallations();

    ChooseSiteAndDirectory(installations);
    InstallSite(installations);
}
