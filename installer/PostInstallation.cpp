/*
 * Carries out the work around the installed files: registry keys, the configuration tool, the
 * service, the authentication package and the control panel. The steps share the installer state
 * records and the selected site. They differ in how they fail: most report a warning and let the
 * run go on, the configuration tool can end the run, and the control panel start gives up
 * silently. UpgradePasswordCache copies only while the site key is absent, so it has to run before
 * a step that writes there, such as MarkFirstRun.
 */
#include "installer/PostInstallation.h"

#include <shlobj.h>
#include <shlwapi.h>

#include "foundation/CallNames.h"
#include "foundation/Console.h"
#include "foundation/WException.h"
#include "winsys/CommandLineArgument.h"
#include "winsys/Path.h"
#include "winsys/RegOpen.h"
#include "winsys/RegWrite.h"
#include "winsys/RunProcess.h"
#include "winsys/UniqueHandle.h"
#include "core/ControlPanelCommand.h"
#include "core/ExitCodes.h"
#include "core/FailurePolicy.h"
#include "core/InstallerState.h"
#include "core/PackageFileNames.h"
#include "core/SilentExit.h"
#include "core/SiteInfo.h"
#include "core/SiteKey.h"
#include "InstallLib/TnLsaVersion.h"
#include "installer/ServiceControl.h"

using namespace PostInstallationText;

namespace {
// Splits the tool's exit codes: below this they are warning bits, from here on they are final exit
// codes.
constexpr DWORD FirstToolFailureCode = 100;

// A directory with the given name does not count as a file.
bool IsExistingFile(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// An empty path means the option was not given, so nothing is added, not even the separating
// space.
void AppendFileOption(std::wstring& commandLine, std::wstring_view option, const std::wstring& file)
{
    if (file.empty())
        return;
    commandLine += L" ";
    commandLine += OptionArgument(option, file);
}
} // namespace

void UpgradePasswordCache()
{
    const SiteInfo& site = SelectedSite();
    // The former key is a sibling of the site's key: same parent, with the last part replaced by
    // the former name.
    const std::wstring formerKeyPath = JoinPath(SplitPath(site.ProductKeyPath()).parent, site.FormerName());
    const Ravix::CRegOpen<0, 0> formerKey(HKEY_LOCAL_MACHINE, formerKeyPath, KEY_READ);
    const Ravix::CRegOpen<0, 0> siteKey(HKEY_LOCAL_MACHINE, site.ProductKeyPath(), KEY_READ);
    // Without a former key there is nothing to copy, and an existing site key must keep its own
    // values.
    if (!formerKey.isOpen || siteKey.isOpen)
        return;

    const Ravix::UniqueHKey destination = OpenSiteKey(site.ServiceName());
    const LSTATUS result = SHCopyKeyW(formerKey.key, nullptr, destination.get(), 0);
    if (result == ERROR_SUCCESS)
        return;
    // SHCopyKeyW returns its error code, so the code is taken from the result and not from
    // GetLastError().
    const SystemError error(SHCopyKeyCall, static_cast<DWORD>(result));
    const std::wstring description(error.Description());
    const std::wstring boxText = std::wstring(PasswordCacheFailed) + L".\n" + description;
    HandleWarning(WarningBit::ConfigurationNotImported, PasswordCacheTitle, boxText, boxText,
                  std::wstring(PasswordCacheFailed) + L": " + description);
}

void MarkFirstRun()
{
    // SiteSettingsFile begins with a backslash, so it is appended to the directory as it stands.
    if (IsExistingFile(InstallerState().installDir + std::wstring(SiteSettingsFile)))
        return;
    const std::wstring& settingsFile = TssInstallerState().settingsFile;
    if (!settingsFile.empty() && IsExistingFile(settingsFile))
        return;
    const Ravix::UniqueHKey key = OpenSiteKey(SelectedSite().ServiceName());
    const Ravix::CRegWrite<0, 0> flag(key.get(), FirstRunFlagName, DWORD(1));
}

// Passes this run's options on to the tool. With force set and a mask of 12, the part after the
// quoted path reads: -install -force -abortOnWarningMask=12, followed by -interactive and the
// files if present.
std::wstring ConfigurationToolCommandLine()
{
    const InstallerStateRecord& state = InstallerState();
    const TssInstallerStateRecord& tssState = TssInstallerState();
    std::wstring commandLine =
        QuoteArgument(JoinPath(state.installDir, PackageFileName::ConfigurationManipulator), Quoting::Always) +
        L" -install";
    if (state.force)
        commandLine += L" -force";
    if (state.abortOnWarningMask != 0)
        commandLine += L" -abortOnWarningMask=" + std::to_wstring(state.abortOnWarningMask);
    if (state.interactive)
        commandLine += L" -interactive";
    AppendFileOption(commandLine, L"keypairsFile", tssState.keypairsFile);
    AppendFileOption(commandLine, L"settingsFile", tssState.settingsFile);
    AppendFileOption(commandLine, L"siteTypeSettingsFile", tssState.siteTypeSettingsFile);
    return commandLine;
}

void RunConfigurationTool()
{
    const DWORD code = RunProcess(ConfigurationToolCommandLine(), true);
    // A code of 107 ends the run with 107, while 12 adds the bits 4 and 8 to the warnings gathered
    // so far.
    if (code >= FirstToolFailureCode)
        throw SilentExit{code};
    InstallerState().warnings |= code;
}

void NotifyAssociationsChanged()
{
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

// The name serves only the messages; StartSiteService takes the service from SelectedSite(). Only
// a SystemError becomes a warning, and other exceptions leave this function.
void RestartService(std::wstring_view siteName)
{
    const std::wstring site(siteName);
    PrintLine(std::wstring(RestartingServicePrefix) + site + std::wstring(RestartingServiceSuffix));
    try
    {
        StartSiteService();
    }
    catch (const SystemError& error)
    {
        const std::wstring description(error.Description());
        const std::wstring askText =
            std::wstring(RestartServiceAskPrefix) + site + std::wstring(RestartServiceAskMiddle) + description;
        HandleWarning(WarningBit::ServiceNotStarted, RestartServiceTitle, askText,
                      askText + std::wstring(RestartServiceInformSuffix),
                      std::wstring(RestartServiceConsole) + description);
    }
}

bool ReportAuthenticationPackageVersion(DWORD version)
{
    // Version 11 passes; 10 is too old, and so is the 0 that stands for unknown.
    if (version >= RequiredAuthenticationPackageVersion)
        return false;
    HandleWarning(WarningBit::RestartRecommended, RestartRecommendedTitle, RestartNoticeText, {},
                  std::wstring(RestartRecommendedConsole) + std::wstring(RestartNoticeText));
    return true;
}

bool CheckAuthenticationPackage()
{
    DWORD version = 0;
    try
    {
        // If this throws, version keeps its 0, which is below the required version and so leads to
        // the restart notice.
        version = QueryOperationalVersion();
    }
    catch (const WException&)
    {
        // Not loaded, or not answering: counts as version 0.
    }
    return ReportAuthenticationPackageVersion(version);
}

void StartControlPanel(bool minimised)
{
    std::wstring command =
        QuoteArgument(JoinPath(InstallerState().installDir, PackageFileName::ControlPanel), Quoting::Always);
    if (minimised)
        command += ControlPanelStartMinimizedArgument;
    // CreateProcessW may modify the command line it is given, so it needs a writable buffer. The
    // check below leaves room for the terminator: the text may have at most
    // ControlPanelCommandCapacity - 1 characters.
    wchar_t buffer[ControlPanelCommandCapacity];
    if (command.size() >= ControlPanelCommandCapacity)
        return;
    command.copy(buffer, command.size());
    buffer[command.size()] = L'\0';

    STARTUPINFOW startupInfo{};
    startupInfo.cb = sizeof startupInfo;
    PROCESS_INFORMATION processInformation{};
    // With no application name given, Windows takes the program from the start of the command
    // line; the quotes keep a path with spaces in one piece.
    if (!CreateProcessW(nullptr, buffer, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startupInfo,
                        &processInformation))
        return;
    // Owns the returned process and thread handles until the end of the function. Closing them
    // does not stop the control panel.
    const Ravix::UniqueProcessInformation started(processInformation);
}
