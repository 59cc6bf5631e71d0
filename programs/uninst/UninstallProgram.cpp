#include "programs/uninst/UninstallProgram.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "foundation/Console.h"
#include "foundation/WException.h"
#include "winsys/DeleteOnReboot.h"
#include "winsys/RegWrite.h"
#include "core/ExistingInstallation.h"
#include "core/RemoveTnLsa.h"
#include "core/RunLog.h"
#include "core/SiteDirectory.h"
#include "core/SiteNames.h"
#include "core/SiteRunJournal.h"
#include "core/TnLsaShare.h"
#include "core/UninstallResult.h"
#include "programs/common/OwnExecutable.h"
#include "programs/uninst/JournalOwnership.h"
#include "programs/uninst/ResultChannel.h"
#include "programs/uninst/SelfCopy.h"
#include "programs/uninst/ToolExitCode.h"
#include "programs/uninst/UninstallArguments.h"
#include "programs/uninst/Uninstallation.h"
#include "programs/uninst/UninstallCommandList.h"
#include "programs/uninst/UninstallSiteLock.h"

using namespace UninstallProgramText;

namespace {

constexpr std::wstring_view UninstallParamValue = L"UninstallParam";

// The commands to execute: what an interrupted run of the site's installer journalled, when it left a
// journal, then the stored list (with -journal, the journal alone).
struct LoadedCommands
{
    UninstallCommandList list;
    bool journalFound = false;
    bool unconfirmedShare = false;
    // The site's own stored list gives a share back: a site installed before the share records existed
    // gives it back once. A journal's claim alone needs the record.
    bool storedGivesShareBack = false;
    std::vector<std::wstring> refused; // lines naming the journal's commands that are not the site's
};

// What the uninstaller knows of the site, for judging a journal's commands.
SiteBelongings BelongingsOf(const UninstallArguments& arguments)
{
    SiteBelongings site;
    site.siteName = arguments.keyName;
    site.serviceName = ServiceNameOfAnyNaming(arguments.keyName);
    for (const std::wstring& folder : {arguments.siteDir, ReadUninstallValue(arguments.keyName, L"InstallDir"),
                                       DefaultInstallDir(arguments.keyName)})
        if (!folder.empty())
            site.folders.push_back(folder);
    site.uninstallKey = UninstallKeyPath(arguments.keyName);
    return site;
}

LoadedCommands LoadCommandList(const UninstallArguments& arguments)
{
    LoadedCommands loaded;
    const std::optional<InterruptedRun> journal = ReadSiteRunJournal(arguments.keyName);
    loaded.journalFound = journal && journal->untrustedOwner.empty();
    std::wstring text =
        loaded.journalFound
            ? FormatUninstallCommandList(OwnedJournalCommands(ParseUninstallCommandList(journal->commands),
                                                              BelongingsOf(arguments), loaded.refused))
            : std::wstring();
    if (journal && !loaded.journalFound)
        PrintLine(std::wstring(RunJournalText::Refusing) + arguments.keyName +
                  std::wstring(RunJournalText::RefusingReason) + journal->untrustedOwner);
    loaded.unconfirmedShare = journal && journal->unconfirmedShare;
    if (!arguments.journalOnly)
    {
        const std::wstring stored = ReadUninstallValue(arguments.keyName, UninstallParamValue);
        if (stored.empty())
            throw UninstallCommandListError(std::wstring(NoCommands) + arguments.keyName + std::wstring(Close));
        loaded.storedGivesShareBack = ParseUninstallCommandList(stored).removeTnLsa;
        text += stored;
    }
    loaded.list = ParseUninstallCommandList(text);
    return loaded;
}

// Rewrites the entry's list to what is left, its own -delRegKey last, so that running the entry again does
// only that. A failure is printed; the entry keeps the list it had.
void StoreCommandsLeft(const std::wstring& keyName, UninstallCommandList left)
{
    const std::wstring ownKey = UninstallKeyPath(keyName);
    left.registryKeys.erase(
        std::remove_if(left.registryKeys.begin(), left.registryKeys.end(),
                       [&](const std::wstring& key) { return _wcsicmp(key.c_str(), ownKey.c_str()) == 0; }),
        left.registryKeys.end());
    left.registryKeys.push_back(ownKey);
    try
    {
        const Ravix::CRegWrite<1, Ravix::RegView::Bits32> write(HKEY_LOCAL_MACHINE, ownKey, UninstallParamValue,
                                                                FormatUninstallCommandList(left));
    }
    catch (const WException& failure)
    {
        PrintLine(std::wstring(UninstallationText::Error) + std::wstring(failure.Description()));
    }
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

// The work itself, in the copy (or, when no copy could be started, in the first process). With
// sitePartDone, the first program's file is left until that has been told the site's result.
DWORD Uninstall(const UninstallArguments& arguments, const LoadedCommands& loaded, const std::wstring& mainFile,
                const std::function<void(DWORD)>& sitePartDone = nullptr)
{
    PrintLine(std::wstring(Uninstalling) + arguments.keyName);
    const std::wstring site = ServiceNameOfAnyNaming(arguments.keyName);
    const bool fromEntry = !arguments.journalOnly;
    UninstallationOptions options;
    options.reinstall = arguments.reinstall;
    options.skipUnregSvc = arguments.skipUnregSvc;
    // Undoing a journal deletes the uninstaller only when the journal names it.
    const auto& files = loaded.list.files;
    options.mainFile = fromEntry || std::any_of(files.begin(), files.end(),
                                                [&](const std::wstring& file) {
                                                    return _wcsicmp(file.c_str(), mainFile.c_str()) == 0;
                                                })
                           ? mainFile
                           : std::wstring();
    options.shareHolder = site;
    options.shareRecordRequired = !loaded.storedGivesShareBack;
    if (fromEntry)
    {
        options.ownEntryKey = UninstallKeyPath(arguments.keyName);
        options.progress = [&arguments](const UninstallCommandList& left) {
            StoreCommandsLeft(arguments.keyName, left);
        };
    }
    DWORD prepared = UninstallResult::Success;
    for (const std::wstring& line : loaded.refused)
        PrintLine(line);
    if (!loaded.refused.empty())
        prepared |= UninstallResult::JournalEntriesRefused;
    if (loaded.unconfirmedShare)
    {
        try
        {
            ForgetUnconfirmedTnLsaShare(site);
        }
        catch (const WException& failure)
        {
            PrintLine(std::wstring(UninstallationText::Error) + std::wstring(failure.Description()));
            prepared |= UninstallResult::ItemNotRemoved;
        }
    }
    UninstallCommandList left;
    // What follows the commands, before the result is told.
    auto conclude = [&](DWORD executed) {
        DWORD result = prepared | executed;
        const bool workLeft = HasWorkLeft(left, options.ownEntryKey);
        if (workLeft && fromEntry)
        {
            StoreCommandsLeft(arguments.keyName, left);
            PrintLine(std::wstring(UninstallationText::KeepingEntry) + arguments.keyName + std::wstring(Close));
        }
        // Its changes are undone now (or, from the entry, left in the entry's list); an interrupted run's journal
        // would otherwise be undone once more. Undoing a journal that could not finish keeps it.
        if (!(workLeft && !fromEntry) && !DeleteSiteRunJournal(arguments.keyName))
            result |= UninstallResult::ItemNotRemoved;
        if (!workLeft && ReadTnLsaShare(site) == TnLsaShare::GivenBack && !DeleteTnLsaShare(site))
            result |= UninstallResult::ItemNotRemoved;
        PrintLine(std::wstring(ResultText) + HexText(result));
        return result;
    };
    if (!sitePartDone)
        return conclude(ExecuteUninstallCommands(loaded.list, options, left));
    DWORD reported = UninstallResult::Success;
    options.sitePartDone = [&](DWORD sitePart) {
        reported = conclude(sitePart);
        sitePartDone(reported);
    };
    ExecuteUninstallCommands(loaded.list, options, left);
    return reported;
}

// -journal without a journal: nothing of the site is touched.
DWORD NothingToUndo(const UninstallArguments& arguments)
{
    PrintLine(std::wstring(NoJournal) + arguments.keyName + std::wstring(Close));
    return UninstallResult::Success;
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
        // held until the first program's file is gone too. A run that removes the site meanwhile ends this
        // one's wait: there is nothing left to remove.
        auto siteGone = [&] {
            return !arguments.journalOnly && ReadUninstallValue(arguments.keyName, UninstallParamValue).empty();
        };
        const std::unique_ptr<UninstallSiteLock> siteLock = LockSiteForUninstallation(
            arguments, siteGone, std::wstring(NoCommands) + arguments.keyName + std::wstring(Close));
        const LoadedCommands loaded = LoadCommandList(arguments);
        if (arguments.journalOnly && !loaded.journalFound)
            result = NothingToUndo(arguments);
        else if (arguments.firstWaits)
            result = Uninstall(arguments, loaded, arguments.mainFile, [&](DWORD sitePart) {
                reportResult(sitePart);
                WaitForMainProcess(arguments);
            });
        else
            result = Uninstall(arguments, loaded, arguments.mainFile);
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
    try
    {
        const bool journalFound = LoadCommandList(arguments).journalFound;
        if (arguments.journalOnly && !journalFound)
            return NothingToUndo(arguments);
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
        const std::unique_ptr<UninstallSiteLock> siteLock = LockSiteForUninstallation(arguments);
        const LoadedCommands loaded = LoadCommandList(arguments);
        if (arguments.journalOnly && !loaded.journalFound)
            return NothingToUndo(arguments);
        // Without a channel this program's own file does not count: it goes at the next restart.
        if (!arguments.HasResultChannel())
            return FirstResult(arguments, Uninstall(arguments, loaded, OwnExecutablePath(), [](DWORD) {}));
        return Uninstall(arguments, loaded, OwnExecutablePath());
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
