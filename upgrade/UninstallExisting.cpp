/*
 * Runs the uninstaller registered for an existing installation and turns its result into a
 * continued run, a restart or an overridable error. UninstallExisting reads the registered values,
 * lets IsReinstall decide what is kept and UninstallerCommandLine choose the program, then has
 * UninstallerFailureText judge the result. The abort note is cleared first and set only after the
 * failure and restart checks, so that order has to stay.
 */
#include "upgrade/UninstallExisting.h"

#include <exception>

#include "foundation/Console.h"
#include "foundation/TextConversion.h"
#include "foundation/WException.h"
#include "winsys/CommandLineArgument.h"
#include "core/ExistingInstallation.h"
#include "core/ExitCodes.h"
#include "core/FailurePolicy.h"
#include "core/InstallerState.h"
#include "core/ProductInfo.h"
#include "core/SiteNames.h"
#include "core/UninstallResult.h"
#include "upgrade/CopyUninstallerToTemp.h"
#include "upgrade/RestartAndExit.h"
#include "upgrade/RunUninstaller.h"

namespace {
constexpr DWORD AfterUninstallDelayMs = 3000;

struct ResultDetail
{
    DWORD bit;
    std::wstring_view text;
};
// In the order they are looked for.
constexpr ResultDetail ResultDetails[] = {
    {UninstallResult::MainFileNotDeleted, L": Failed to delete the main file"},
    {UninstallResult::ExceptionCaught, L": Exception caught"},
    {UninstallResult::LoadingFailed, L": Loading uninstallation information failed"},
    {UninstallResult::UsageError, L": Usage error"},
};

// Whether the uninstaller keeps what the installation that follows takes over.
bool IsReinstall(std::wstring_view keyName, std::wstring_view siteName, std::wstring_view version)
{
    // Under another key name the version must be known and greater than 5.26: an empty version, or
    // 5.26 itself, gives false. The site's own key passes this test with any version.
    if (keyName != siteName && (version.empty() || !VersionLess(LastVersionWithoutReinstall, version)))
        return false;
    const InstallerStateFields& state = InstallerState();
    // A run that moves the site to a different folder does not count as a reinstallation.
    return state.renameExistingDir.empty() || SiteNamesEqual(state.renameExistingDir, state.installDir);
}

std::wstring UninstallerCommandLine(std::wstring_view keyName, std::wstring_view version)
{
    // An unknown version is treated like an older one and gets the package's uninstaller; an equal
    // or newer version runs its registered command unchanged.
    if (version.empty() || VersionLess(version, ProductVersion))
    {
        const TempUninstaller copy = CopyUninstallerToTemp();
        return QuoteArgument(copy.uninstallerPath, Quoting::Always) + L" " + QuoteArgument(keyName, Quoting::Always);
    }
    return ReadUninstallValue(keyName, L"UninstallString");
}
} // namespace

std::wstring UninstallerFailureText(DWORD result)
{
    if (result <= UninstallResult::LargestSuccess)
        return {};
    std::wstring text = std::wstring(UninstallExistingText::ResultFailed) + UpperHex(result);
    // The first matching row wins: with both the MainFileNotDeleted and UsageError bits set, only
    // the main file text is added.
    for (const ResultDetail& detail : ResultDetails)
        if (result & detail.bit)
            return text + std::wstring(detail.text);
    return text;
}

PreviousRemoval UninstallExisting(std::wstring_view existingKeyName, std::wstring_view siteName)
{
    SetAbortNote({});
    // Read before the uninstaller runs, because the abort note set near the end still needs it.
    const std::wstring version = ReadUninstallValue(existingKeyName, L"Version");
    if (ReadUninstallValue(existingKeyName, L"UninstallString").empty() ||
        ReadUninstallValue(existingKeyName, L"UninstallParam").empty())
        return {};
    PrintLine(std::wstring(UninstallExistingText::Uninstalling) + std::wstring(existingKeyName) + L" " + version +
              std::wstring(UninstallExistingText::UninstallingEnd));
    const bool reinstall = IsReinstall(existingKeyName, siteName, version);

    std::wstring failureText;
    bool restart = false;
    try
    {
        const std::wstring commandLine = UninstallerCommandLine(existingKeyName, version);
        PrintLine();
        const DWORD result = RunUninstaller(commandLine, reinstall, reinstall);
        PrintLine();
        restart = result != 0 && (result & UninstallResult::RestartBits) != 0;
        failureText = UninstallerFailureText(result);
    }
    catch (const UninstallerResultMissing& e)
    {
        // Shown as it is, without the launch failure prefix that a WException gets below.
        failureText = std::wstring(e.Description());
    }
    catch (const WException& e)
    {
        failureText = std::wstring(UninstallExistingText::LaunchFailed) + std::wstring(e.Description());
    }
    catch (const std::exception& e)
    {
        failureText = NarrowToWide(e.what());
    }

    // Handled before the restart, so a restart bit in the same result still counts once the error
    // is overridden. When RunUninstaller throws, restart is still false.
    if (!failureText.empty())
        HandleOverridableError(ExitCode::UninstallExistingFailed, UninstallExistingText::FailureCaption, failureText,
                               failureText, ContinueAnywayQuestion, true);
    if (restart)
        RestartAndExit(siteName);
    SetAbortNote(std::wstring(UninstallExistingText::RemovedNote) + std::wstring(existingKeyName) + L" " + version +
                 std::wstring(UninstallExistingText::RemovedNoteMiddle) + GetCommandLineW());
    Sleep(AfterUninstallDelayMs);
    return {true, reinstall};
}
