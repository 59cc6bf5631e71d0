#include "programs/uninst/UninstallProgram.h"

#include <cstdio>
#include <optional>
#include <string>

#include "foundation/Console.h"
#include "foundation/WException.h"
#include "programs/common/OwnExecutable.h"
#include "programs/uninst/ResultChannel.h"
#include "programs/uninst/SelfCopy.h"
#include "programs/uninst/Uninstallation.h"
#include "programs/uninst/UninstallArguments.h"
#include "programs/uninst/UninstallCommandList.h"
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

// The work itself, in the copy (or, when no copy could be started, in the first process).
DWORD Uninstall(const UninstallArguments& arguments, const UninstallCommandList& list, const std::wstring& mainFile)
{
    PrintLine(std::wstring(Uninstalling) + arguments.keyName);
    UninstallationOptions options;
    options.reinstall = arguments.reinstall;
    options.skipUnregSvc = arguments.skipUnregSvc;
    options.mainFile = mainFile;
    DWORD result = ExecuteUninstallCommands(list, options);
    // Its changes are undone now; an interrupted run's journal would otherwise be undone once more.
    if (!DeleteSiteRunJournal(arguments.keyName))
        result |= UninstallResult::ItemNotRemoved;
    PrintLine(std::wstring(ResultText) + HexText(result));
    return result;
}

DWORD Report(const UninstallArguments& arguments, DWORD result)
{
    if (arguments.HasResultChannel())
        DeliverResult(arguments.resultMapping, arguments.doneEvent, result);
    return result;
}

DWORD RunCopy(const UninstallArguments& arguments)
{
    WaitForMainProcess(arguments);
    DWORD result = UninstallResult::ExceptionCaught;
    try
    {
        // The list is read under the lock: an uninstallation that ran meanwhile has removed it.
        const std::unique_ptr<UninstallSiteLock> siteLock = LockSiteForUninstallation(arguments);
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
    catch (const WException& failure)
    {
        PrintLine(std::wstring(ExceptionCaught) + std::wstring(failure.Description()));
    }
    // Before the result: the installer reads the pending operations once the event is set.
    ScheduleOwnRemoval();
    Report(arguments, result);
    return result;
}

DWORD RunFirst(const UninstallArguments& arguments)
{
    // A missing or malformed list is refused before anything is asked; the working copy reads it again.
    try
    {
        LoadCommandList(arguments);
    }
    catch (const UninstallCommandListError& failure)
    {
        PrintLine(std::wstring(LoadingFailed) + std::wstring(failure.Description()));
        return UninstallResult::LoadingFailed;
    }
    if (!arguments.unattended && !UserConfirms(arguments.keyName))
    {
        PrintLine(Cancelled);
        return UninstallResult::Cancelled;
    }
    try
    {
        StartSelfCopy(arguments);
        return UninstallResult::Pending;
    }
    catch (const WException& failure)
    {
        PrintLine(std::wstring(SelfCopyText::CopyFailed) + std::wstring(failure.Description()));
    }
    try
    {
        const std::unique_ptr<UninstallSiteLock> siteLock = LockSiteForUninstallation(arguments);
        return Uninstall(arguments, LoadCommandList(arguments), OwnExecutablePath());
    }
    catch (const SiteBusyError& failure)
    {
        PrintLine(failure.Description());
        return UninstallResult::SiteBusy;
    }
    catch (const UninstallCommandListError& failure)
    {
        PrintLine(std::wstring(LoadingFailed) + std::wstring(failure.Description()));
        return UninstallResult::LoadingFailed;
    }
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
        return UninstallResult::UsageError;
    }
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
    return Report(arguments, UninstallResult::ExceptionCaught);
}
