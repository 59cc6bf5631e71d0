#include "upgrade/UndoInterruptedRun.h"

#include <optional>
#include <string>

#include "foundation/Console.h"
#include "foundation/WException.h"
#include "winsys/CommandLineArgument.h"
#include "core/ExitCodes.h"
#include "core/FailurePolicy.h"
#include "core/InstallerState.h"
#include "core/ProgramSwitches.h"
#include "core/SiteRunJournal.h"
#include "core/UninstallResult.h"
#include "upgrade/CopyUninstallerToTemp.h"
#include "upgrade/RunUninstaller.h"
#include "upgrade/UninstallExisting.h"

using namespace UndoInterruptedRunText;

void UndoInterruptedRun(std::wstring_view siteName)
{
    const std::optional<InterruptedRun> journal = ReadSiteRunJournal(siteName);
    if (!journal)
        return;
    // Someone other than an administrator made it: nothing it names is run, and the run says so (warning 1).
    // The run's own journal replaces it.
    if (!journal->untrustedOwner.empty())
    {
        PrintLine(std::wstring(RunJournalText::Refusing) + std::wstring(siteName) +
                  std::wstring(RunJournalText::RefusingReason) + journal->untrustedOwner);
        InstallerState().warnings |= WarningBit::ForcedContinue;
        return;
    }
    PrintLine(std::wstring(Undoing) + std::wstring(siteName) + std::wstring(UndoingEnd));
    std::wstring failure;
    try
    {
        const TempUninstaller copy = CopyUninstallerToTemp();
        const std::wstring commandLine =
            QuoteArgument(copy.uninstallerPath, Quoting::Always) + L" " + QuoteArgument(siteName, Quoting::Always) +
            std::wstring(UninstallerSwitch::JournalOnly) + L" " +
            QuoteArgument(std::wstring(UninstallerSwitch::SiteDir.substr(1)) + InstallerState().installDir,
                          Quoting::Always);
        PrintLine();
        const DWORD result = RunUninstaller(commandLine, journal->keepConfiguration, false);
        PrintLine();
        // A step that failed (a half-written program that cannot run its own uninstallation step) leaves
        // nothing behind by itself; what could not be removed has bits of its own.
        failure = UninstallerFailureText(result & ~UninstallResult::ExceptionCaught);
        // What was not the site's was named and left alone: the run goes on, not as a silent success.
        if (result & UninstallResult::JournalEntriesRefused)
            InstallerState().warnings |= WarningBit::ForcedContinue;
    }
    catch (const WException& e)
    {
        failure = std::wstring(UninstallExistingText::LaunchFailed) + std::wstring(e.Description());
    }
    if (failure.empty() && ReadSiteRunJournal(siteName))
        failure = std::wstring(JournalKept);
    if (!failure.empty())
    {
        const std::wstring text = std::wstring(Failed) + failure;
        FailInstallation(ExitCode::UninstallExistingFailed, FailureCaption, text, text);
    }
}
