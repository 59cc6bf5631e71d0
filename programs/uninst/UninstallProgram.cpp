#include "programs/uninst/UninstallProgram.h"

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "foundation/Console.h"
#include "foundation/WException.h"
#include "programs/common/OwnExecutable.h"
#include "programs/uninst/ResultChannel.h"
#include "programs/uninst/SelfCopy.h"
#include "programs/uninst/ToolExitCode.h"
#include "programs/uninst/Uninstallation.h"
#include "programs/uninst/UninstallArguments.h"
#include "programs/uninst/UninstallCommandList.h"
#include "core/RunLog.h"
#include "core/SiteRunJournal.h"
#include "core/UninstallResult.h"
#include "core/ExistingInstallation.h"
#include "programs/uninst/UninstallSiteLock.h"
#include "winsys/DeleteOnReboot.h"

using namespace UninstallProgramText;

namespace {

constexpr std::wstring_view UninstallParamValue = L"UninstallParam";

// The commands to execute: what an interrupted run of the site's installer journalled, when it left a
// journal, then the stored list (with -journal, the journal alone: a missing one is an empty list).
UninstallCommandList LoadCommandList(const UninstallArguments& arguments)
{
    const std::optional<InterruptedRun> journal = ReadSiteRunJournal(arguments.keyName);
    std::wstring text = journal ? journal->commands : std::wstring();
    if (!arguments.journalOnly)
    {
        const std::wstring stored = ReadUninstallValue(arguments.keyName, UninstallParamValue);
        if (stored.empty())
            throw UninstallCommandListError(std::wstring(NoCommands) + arguments.keyName + std::wstring(Close));
        text += stored;
    }
    return ParseUninstallCommandList(text);
}

bool UserConfirms(const std::wstring& keyName)
{
    const std::wstring question = std::wstring(ConfirmQuestionStart) + keyName + std::wstring(ConfirmQuestionEnd);
    return MessageBoxW(nullptr, question.c_str(), std::wstring(ConfirmCaption).c_str(),
                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

std::wstring HexText(DWORD value)
{
    wchar_t digits[9];
    std::swprintf(digits, 9, L"%lX", static_cast<unsigned long>(value));
    return digits;
}

// The end of the site's part: an interrupted run's journal goes too (its changes are undone now; it
// would otherwise be undone once more), and the result is printed.
DWORD Concluded(const UninstallArguments& arguments, DWORD result)
{
    if (!DeleteSiteRunJournal(arguments.keyName))
        result |= UninstallResult::ItemNotRemoved;
    PrintLine(std::wstring(ResultText) + HexText(result));
    return result;
}

// The work itself, in the copy (or, when no copy could be started, in the first process). With
// sitePartDone, the first program's file is left until that has been told the site's result.
DWORD Uninstall(const UninstallArguments& arguments, const UninstallCommandList& list, const std::wstring& mainFile,
                const std::function<void(DWORD)>& sitePartDone = nullptr)
{
    PrintLine(std::wstring(Uninstalling) + arguments.keyName);
    UninstallationOptions options;
    options.reinstall = arguments.reinstall;
    options.skipUnregSvc = arguments.skipUnregSvc;
    options.mainFile = mainFile;
    if (!sitePartDone)
        return Concluded(arguments, ExecuteUninstallCommands(list, options));
    DWORD result = UninstallResult::Success;
    options.sitePartDone = [&](DWORD sitePart) {
        result = Concluded(arguments, sitePart);
        sitePartDone(result);
    };
    ExecuteUninstallCommands(list, options);
    return result;
}

DWORD Report(const UninstallArguments& arguments, DWORD result)
{
    if (arguments.HasResultChannel())
        DeliverResult(arguments.resultMapping, arguments.doneEvent, result);
    return result;
}

// What a caller without a result channel reads (ToolExitCode.h).
DWORD ToolCode(const UninstallArguments& arguments, DWORD result)
{
    return ToolExitCodeOf(result, !ReadUninstallValue(arguments.keyName, UninstallParamValue).empty());
}

DWORD RunCopy(const UninstallArguments& arguments)
{
    // Without -firstWaits the first process has ended before the copy starts the work.
    if (!arguments.firstWaits)
        WaitForMainProcess(arguments);
    bool reported = false;
    // Before the result: the installer reads the pending operations once the event is set.
    auto reportResult = [&](DWORD result) {
        ScheduleOwnRemoval();
        Report(arguments, result);
        reported = true;
    };
    DWORD result = UninstallResult::ExceptionCaught;
    try
    {
        // The list is read under the lock: an uninstallation that ran meanwhile has removed it. The lock is
        // held until the first program's file is gone too.
        // A run that removes the site meanwhile ends this one's wait: there is nothing left to remove.
        auto siteGone = [&] {
            return !arguments.journalOnly && ReadUninstallValue(arguments.keyName, UninstallParamValue).empty();
        };
        const std::unique_ptr<Ravix::CMutexLock> siteLock = LockSiteForUninstallation(
            arguments, siteGone, std::wstring(NoCommands) + arguments.keyName + std::wstring(Close));
        if (arguments.firstWaits)
            result = Uninstall(arguments, LoadCommandList(arguments), arguments.mainFile, [&](DWORD sitePart) {
                reportResult(sitePart);
                WaitForMainProcess(arguments);
            });
        else
            result = Uninstall(arguments, LoadCommandList(arguments), arguments.mainFile);
    }
    catch (const SiteBusyError& failure)
    {
        PrintLine(failure.Description());
        result = UninstallResult::SiteBusy;
    }
    catch (const UninstallCommandListError& failure)
    {
        PrintLine(std::wstring(LoadingFailed) + std::wstring(failure.Description()));
        result = UninstallResult::LoadingFailed;
    }
    catch (const SiteGoneError& failure)
    {
        PrintLine(std::wstring(LoadingFailed) + std::wstring(failure.Description()));
        result = UninstallResult::LoadingFailed;
    }
    catch (const WException& failure)
    {
        PrintLine(std::wstring(ExceptionCaught) + std::wstring(failure.Description()));
    }
    if (!reported)
        reportResult(result);
    return result;
}

// The outcome in the first process: with the installer's channel the result protocol's value, otherwise
// the deployment tools' code.
DWORD FirstResult(const UninstallArguments& arguments, DWORD result)
{
    return arguments.HasResultChannel() ? result : ToolCode(arguments, result);
}

DWORD RunFirst(const UninstallArguments& arguments)
{
    // A missing or malformed list is refused before anything is asked; the working copy reads it again.
    // Only an interrupted run's journal, and there is none: nothing to do.
    if (arguments.journalOnly && !ReadSiteRunJournal(arguments.keyName))
        return UninstallResult::Success;
    try
    {
        LoadCommandList(arguments);
    }
    catch (const UninstallCommandListError& failure)
    {
        PrintLine(std::wstring(LoadingFailed) + std::wstring(failure.Description()));
        return FirstResult(arguments, UninstallResult::LoadingFailed);
    }
    if (!arguments.unattended && !UserConfirms(arguments.keyName))
    {
        PrintLine(Cancelled);
        return FirstResult(arguments, UninstallResult::Cancelled);
    }
    try
    {
        const StartedCopy copy = StartSelfCopy(arguments);
        if (arguments.HasResultChannel())
            return UninstallResult::Pending;
        return FirstResult(arguments, WaitForCopyResult(copy));
    }
    catch (const WException& failure)
    {
        PrintLine(std::wstring(SelfCopyText::CopyFailed) + std::wstring(failure.Description()));
    }
    try
    {
        const std::unique_ptr<Ravix::CMutexLock> siteLock = LockSiteForUninstallation(arguments);
        // Without a channel this program's own file does not count: it goes at the next restart.
        if (!arguments.HasResultChannel())
            return FirstResult(arguments,
                               Uninstall(arguments, LoadCommandList(arguments), OwnExecutablePath(), [](DWORD) {}));
        return Uninstall(arguments, LoadCommandList(arguments), OwnExecutablePath());
    }
    catch (const SiteBusyError& failure)
    {
        PrintLine(failure.Description());
        return FirstResult(arguments, UninstallResult::SiteBusy);
    }
    catch (const UninstallCommandListError& failure)
    {
        PrintLine(std::wstring(LoadingFailed) + std::wstring(failure.Description()));
        return FirstResult(arguments, UninstallResult::LoadingFailed);
    }
}

DWORD RunParsed(UninstallArguments& arguments)
{
    // Started with a result channel, by an installer: that installer may hold the site's lock for us.
    if (!arguments.IsCopy())
        arguments.callerProcess = arguments.HasResultChannel() ? ParentProcessId() : 0;
    try
    {
        return arguments.IsCopy() ? RunCopy(arguments) : RunFirst(arguments);
    }
    catch (const WException& failure)
    {
        PrintLine(std::wstring(ExceptionCaught) + std::wstring(failure.Description()));
    }
    catch (const std::exception& failure)
    {
        const std::string what = failure.what();
        PrintLine(std::wstring(ExceptionCaught) + std::wstring(what.begin(), what.end()));
    }
    const DWORD result = Report(arguments, UninstallResult::ExceptionCaught);
    return arguments.IsCopy() ? result : FirstResult(arguments, result);
}

} // namespace

DWORD RunUninstallProgram(int argc, const wchar_t* const* argv)
{
    UninstallArguments arguments;
    try
    {
        arguments = ParseUninstallArguments(argc, argv);
    }
    catch (const UninstallUsageError& failure)
    {
        PrintLine(failure.Description());
        PrintLine(UninstallArgumentsText::Usage);
        // A caller that names a result channel reads the protocol's value; bit 0 stays clear.
        return NamesResultChannel(argc, argv) ? UninstallResult::UsageError : ToolExitCode::UsageError;
    }
    // The working copy is the run an administrator cannot watch: it keeps a log.
    if (arguments.IsCopy())
    {
        StartRunLog(UninstallerLogName, arguments.keyName);
        const DWORD result = RunParsed(arguments);
        EndRunLogWithResult(result);
        return result;
    }
    return RunParsed(arguments);
}
