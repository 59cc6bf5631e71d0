/*
 * Runs one installation from the command line to the commit. The options fill the shared installer
 * state records, the window or the unattended checks complete them, and the site lock is then held
 * while an interrupted run is undone and the site is installed. The previous installation is
 * removed first; the new one is built as a list of operations whose destruction without a commit
 * undoes them. The order of the steps matters throughout, because later ones read state, files and
 * journal entries left by earlier ones.
 */
#include "installer/InstallationRun.h"
#include <objbase.h>
#include <shlobj.h>
#include <optional>
#include "foundation/CallNames.h"
#include "foundation/Console.h"
#include "winsys/ComScope.h"
#include "winsys/MachineKeyExists.h"
#include "winsys/Path.h"
#include "winsys/RegDeleteValue.h"
#include "winsys/RichEditDll.h"
#include "winsys/SystemDlls.h"
#include "winsys/UniqueHandle.h"
#include "core/ExistingInstallation.h"
#include "core/ExitCodes.h"
#include "core/InstallerState.h"
#include "core/PackageFileNames.h"
#include "core/ProductInfo.h"
#include "core/RunJournal.h"
#include "core/RunLog.h"
#include "core/SilentExit.h"
#include "core/SiteDirectory.h"
#include "core/SiteInfo.h"
#include "core/SiteNames.h"
#include "core/TargetFolderCheck.h"
#include "core/TnLsaNames.h"
#include "InstallLib/InstallTargets.h"
#include "InstallLib/KeptServiceRemoval.h"
#include "InstallLib/MakeInstallDir.h"
#include "InstallLib/OperationList.h"
#include "InstallLib/ProductKey.h"
#include "InstallLib/ProductLeftover.h"
#include "InstallLib/RegisterServer.h"
#include "InstallLib/RegisterService.h"
#include "InstallLib/RegisterUninstaller.h"
#include "InstallLib/RunUninstallCommands.h"
#include "InstallLib/SecureInstallDir.h"
#include "InstallLib/SetupTnLsa.h"
#include "InstallLib/ShellFolders.h"
#include "InstallLib/SiteConfigurationRollback.h"
#include "InstallLib/SiteShortcuts.h"
#include "InstallLib/WriteFileFromBuffer.h"
#include "InstallLib/WriteFilesFromLzmaStream.h"
#include "upgrade/CheckBeforeRemoval.h"
#include "upgrade/ContinuationCopy.h"
#include "upgrade/JournalledMove.h"
#include "upgrade/MoveExistingInstallationDir.h"
#include "upgrade/RenameExistingDirCheck.h"
#include "upgrade/RenamePrompt.h"
#include "upgrade/SiteConfigurationAside.h"
#include "upgrade/UndoInterruptedRun.h"
#include "upgrade/UninstallExisting.h"
#include "ui/InstallerWindow.h"
#include "ui/RenamePromptBox.h"
#include "installer/CmdLine.h"
#include "installer/Options.h"
#include "installer/PostInstallation.h"
#include "installer/Preconditions.h"
#include "installer/ServiceControl.h"
#include "installer/SiteLock.h"

namespace {
constexpr DWORD TermInfoDirFlags = MakeInstallDir::NoParents | MakeInstallDir::SecurityOnlyHere;
constexpr DWORD ProgramMenuDirFlags = MakeInstallDir::SecurityOnlyHere;

// The directory the installer window starts with.
std::wstring InitialInstallDir(const ExistingInstallations& installations)
{
    // An installed default site wins over the other installed sites, and any installed site wins
    // over a new folder under Program Files.
    const std::wstring& defaultName = DefaultSiteNames().defaultName;
    if (const std::optional<ExistingInstallation> existing = FindExistingInstallation(installations, defaultName))
        return existing->targetDir;
    if (!installations.empty())
        return installations.front().targetDir;
    return JoinPath(ProgramFilesDir(), defaultName);
}

// The installer window, or the checks of an unattended choice.
void ChooseSiteAndDirectory(const ExistingInstallations& installations)
{
    // An interactive run that was given both a directory and -acceptEULA shows no window and
    // passes through the same checks as an unattended one.
    InstallerStateRecord& state = InstallerState();
    if (state.interactive && (state.installDir.empty() || !state.acceptEULA))
    {
        if (state.installDir.empty())
            state.installDir = InitialInstallDir(installations);
        // Loaded by full path from the system folder; it stays loaded until the process exits.
        Ravix::LoadRichEditDll();
        // Nothing is read from data once the window has closed; the later steps take the user's
        // choice from the installer state.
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
            // Printed here because the exception is given only an exit code.
            PrintLine(message);
            throw SilentExit{ExitCode::RenameExistingDirRejected};
        }
    }
    if (!state.acceptEULA)
    {
        Print(EulaNotAcceptedText);
        throw SilentExit{ExitCode::EulaNotAccepted};
    }
    // What the installation's steps would meet on the way, before anything is changed.
    CheckTargetFolder(state.installDir);
}

// Whether the site's service runs now; any failure counts as not running.
bool ServiceWasRunning(const std::wstring& normalisedSiteName)
{
    // A failed query must not end the run; it merely leaves startService as the options set it.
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
        // The warning icon is used only when the mask lacks this warning's bit; with the bit set,
        // the box keeps the information icon.
        if ((InstallerState().abortOnWarningMask & WarningBit::RestartRecommended) == 0)
            type = MB_ICONWARNING;
    }
    MessageBoxW(nullptr, text.c_str(), caption.c_str(), type);
}

// Preparation, the installation operations, post-installation, completion and commit. Leaving early
// destroys the operations made so far in reverse order, which rolls them back.
void InstallSite(const ExistingInstallations& installations)
{
    InstallerStateRecord& state = InstallerState();
    TssInstallerStateRecord& tssState = TssInstallerState();

    // The checks run here, before the previous installation is touched. The same object is needed
    // again below, where MakeSecuredDir creates the folder as an operation.
    SecureInstallDir secureInstallDir;
    secureInstallDir.CheckFileSystem();
    secureInstallDir.CheckFolderTrust();
    CreateProductKey();

    const std::wstring registeredSiteName = RegisteredSiteName(installations, state.installDir);
    const std::wstring normalisedSiteName = NormaliseSiteName(registeredSiteName);
    // Has to be asked before UninstallExisting, which may not keep the service. A service found
    // running is started again at the end even without -startService.
    if (!tssState.startService && ServiceWasRunning(normalisedSiteName))
        tssState.startService = true;
    // An interactive run is left out, since its startControlPanel was preset in RunInstallation.
    // The extra flag tells StartControlPanel later that the panel had been open.
    if (!tssState.startControlPanel && !state.interactive && IsControlPanelOpen(normalisedSiteName))
    {
        tssState.controlPanelWasRunning = true;
        tssState.startControlPanel = true;
    }

    const std::wstring siteName = SiteNameFromDirectory(state.installDir);
    // Must come before the first SelectedSite() call, as the key path, service name and former
    // name below are those of the site selected here.
    SelectSite(siteName);
    CheckBeforeRemoval(registeredSiteName);
    // The configuration is set aside before the uninstaller runs and put back by
    // RestoreIntoNewFolder once the new files are in place.
    SiteConfigurationAside configurationAside = KeepConfigurationForMove(RunJournalName(siteName));
    const PreviousRemoval removal = UninstallExisting(registeredSiteName, siteName);
    DeleteContinuationValue(InstallerRunValueName(SelectedSite().FormerName()));
    DeleteContinuationValue(InstallerRunValueName(siteName));
    ScheduleContinuationCopyRemoval();
    // From here on every change is journalled before it is made. The list owns the run's journal and deletes it
    // when the run ends, after its operations' rollback; AddJournalled hands it to an operation.
    OperationList operations(RunJournalName(siteName), Ravix::MachineKeyExists(SelectedSite().ProductKeyPath()));
    RunJournal& journal = operations.Journal();
    // Recorded ahead of the move itself, so that a repeated command can find it:
    // CheckRenameExistingDir accepts a vanished source folder when the journal names the same
    // move.
    if (!state.renameExistingDir.empty())
        RecordMoveInJournal(journal, state.renameExistingDir, state.installDir);
    MoveExistingInstallationDir(siteName);
    RecordRunUninstallCommands(journal, SelectedSite().ServiceName());

    const std::wstring& installDir = state.installDir;
    // Added first, so a rollback reaches it last, after the operations that follow have been
    // undone.
    if (removal.serviceKept)
        operations.Add<KeptServiceRemoval>(SelectedSite().ServiceName(), installDir);
    operations.Adopt(secureInstallDir.MakeSecuredDir(journal));
    operations.AddJournalled<MakeInstallDir>(JoinPath(installDir, PackageFileName::TermInfoDir), nullptr,
                                             TermInfoDirFlags);
    // This reference is used again after more operations have been added, for KeptEntry and
    // BytesWritten, so the list must not relocate the operations it holds.
    WriteFilesFromLzmaStream& extraction = operations.AddJournalled<WriteFilesFromLzmaStream>();
    // Has to be requested before Extract, because SetupTnLsa takes the entry from the extraction
    // object further down.
    extraction.KeepEntry(TnLsaNames::FileName);
    extraction.Extract(InstallTargets{installDir, {}, {}, {}}, WriteFilesFromLzmaStream::AllGroups);
    // The marker is a file of zero bytes, written only after the extraction has returned without
    // an exception.
    operations.AddJournalled<WriteFileFromBuffer>().Write(JoinPath(installDir, PackageFileName::Marker), nullptr, 0);
    const std::wstring programMenuFolder = JoinPath(ProgramsFolder(), siteName);
    operations.AddJournalled<MakeInstallDir>(programMenuFolder, nullptr, ProgramMenuDirFlags);
    operations.AddJournalled<SiteShortcuts>(programMenuFolder, siteName);
    // The terminfo folder is listed ahead of the installation folder that contains it.
    RecordLeftoverFolders(journal, {JoinPath(installDir, PackageFileName::TermInfoDir), installDir, programMenuFolder});
    operations.AddJournalled<RegisterService>(JoinPath(installDir, PackageFileName::Server));
    operations.AddJournalled<SetupTnLsa>(extraction.KeptEntry(), ServiceNameOfAnyNaming(siteName));
    operations.AddJournalled<RegisterServer>(JoinPath(installDir, PackageFileName::ConfigurationManipulator));
    // The last argument is the extracted size in units of 1024 bytes, rounded up: 1024 bytes give
    // 1 and 1025 bytes give (1025 + 1023) / 1024 = 2.
    operations.AddJournalled<RegisterUninstaller>(
        siteName, siteName + L" " + std::wstring(ProductVersion) + L" (remove only)", std::wstring(ProductName),
        std::wstring(ProductVersion), std::wstring(), static_cast<DWORD>((extraction.BytesWritten() + 1023) / 1024));
    // Added last, so it is the first to be undone, and it is in place before the configuration is
    // restored and upgraded below.
    operations.Add<SiteConfigurationRollback>(installDir, SelectedSite().ServiceName());

    configurationAside.RestoreIntoNewFolder();
    UpgradePasswordCache();
    MarkFirstRun();
    RunConfigurationTool();
    NotifyAssociationsChanged();
    // True for -startService and also for a service that was found running before the removal.
    if (tssState.startService)
        RestartService(siteName);
    const bool restartNoticeApplies = CheckAuthenticationPackage();

    PrintLine(CompletionText());
    if (state.interactive)
        ShowCompletionBox(restartNoticeApplies);

    // Up to this line an exception rolls the installation back. The control panel is started after
    // both commits, so a failure there no longer undoes anything.
    operations.Commit();
    configurationAside.Commit();

    if (tssState.startControlPanel)
        StartControlPanel(tssState.controlPanelWasRunning);
}
} // namespace

void RunInstallation()
{
    // COM for the run's thread, uninitialised when the run ends.
    const Ravix::ComScope com(COINIT_APARTMENTTHREADED);
    DefaultSiteNames();
    SetRenamePrompt(ShowRenamePromptBox);

    CmdLine cmdLine(GetCommandLineW(), CmdLine::InstallerFlags);
    ReadInstallerOptions(cmdLine);
    ReadProductOptions(cmdLine);
    // Must follow both option readers: an option counts as used once it has been looked up, and
    // one that no reader asked for raises a usage error here.
    cmdLine.CheckAllUsed();

    InstallerStateRecord& state = InstallerState();
    // Set after ReadProductOptions, which would otherwise overwrite it with the absence of
    // -startTssCtrl.
    if (state.interactive)
        TssInstallerState().startControlPanel = true;
    // Placed after the option parsing, so help requests and usage errors are answered without
    // administrator rights.
    RequireAdministrator();
    StartRunLog(InstallerLogName);
    CheckWindowsVersion();
    const ExistingInstallations installations = LoadExistingInstallations();

    ChooseSiteAndDirectory(installations);
    // Another process may have changed the site until the lock was ours: the installations are read again.
    const std::wstring siteName = SiteNameFromDirectory(state.installDir);
    RunLogSite(siteName);
    const InstallerSiteLock siteLock(siteName);
    // The undo comes before the installations are read again, so InstallSite works from the state
    // the undo leaves. The lock is held until this function is left, by return or by exception.
    UndoInterruptedRun(siteName);
    InstallSite(LoadExistingInstallations());
}
