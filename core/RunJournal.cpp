#include "core/RunJournal.h"

#include <cwchar>

#include "foundation/WException.h"
#include "winsys/RegRead.h"
#include "winsys/RegWrite.h"
#include "winsys/UniqueHandle.h"
#include "core/ExitCodes.h"
#include "core/FailurePolicy.h"
#include "core/ProtectedKey.h"

using namespace RunJournalFormat;

namespace {
std::wstring EntryName(size_t entry)
{
    wchar_t name[16];
    std::swprintf(name, 16, L"%04u", static_cast<unsigned>(entry));
    return name;
}

// A change that cannot be journalled is not made: the run ends with the code of the step it guards, which
// neither -force nor the user can override (a later entry behind a missing one would never be undone).
[[noreturn]] void FailJournalWrite(DWORD exitCode, const WException& failure)
{
    const std::wstring description(failure.Description());
    FailInstallation(exitCode, RunJournalText::FailedTitle, std::wstring(RunJournalText::BoxFailed) + description,
                     std::wstring(RunJournalText::ConsoleFailed) + description);
}

} // namespace

std::wstring RunJournalKeyPath(std::wstring_view serviceName)
{
    return std::wstring(RootKeyPath) + L"\\" + std::wstring(serviceName);
}

RunJournal::RunJournal(std::wstring_view serviceName, bool keepConfiguration) : serviceName(serviceName)
{
    DeleteRunJournal(serviceName);
    try
    {
        key = CreateProtectedMachineKey(RunJournalKeyPath(serviceName));
        // A key that could not be deleted and is someone else's is not written to: it would be replayed.
        const std::wstring untrusted = UntrustedKeyOwner(key.get());
        if (!untrusted.empty())
            throw WStrException(std::wstring(RunJournalText::OwnerNotTrusted) + untrusted);
        if (keepConfiguration)
        {
            const Ravix::CRegWrite<1, Ravix::RegView::Bits32> keep(key.get(), KeepConfigurationValue, DWORD{1});
            FlushProtectedKey(key.get());
        }
    }
    catch (const WException& failure)
    {
        key.reset();
        DeleteRunJournal(serviceName);
        FailJournalWrite(ExitCode::RegistryKeyFailed, failure);
    }
}

RunJournal::~RunJournal()
{
    if (!Records())
        return;
    key.reset();
    DeleteRunJournal(serviceName);
}

void RunJournal::Write(std::wstring_view name, const std::wstring& text) const
{
    WriteKeyString(key.get(), name, text);
    // On the disk before the change is made.
    FlushProtectedKey(key.get());
}

size_t RunJournal::Record(DWORD failureCode, const UninstallCommandForm& form, std::wstring_view value, bool confirmed)
{
    if (!Records())
        return 0;
    std::wstring text = confirmed ? std::wstring() : std::wstring(1, UnconfirmedMark);
    text.append(form.opening).append(value).append(form.closing);
    // Numbered once written: a failed write leaves no gap for a later entry to sit behind.
    try
    {
        Write(EntryName(entries), text);
    }
    catch (const WException& failure)
    {
        FailJournalWrite(failureCode, failure);
    }
    return entries++;
}

void RunJournal::Confirm(DWORD failureCode, size_t entry)
{
    if (!Records())
        return;
    const std::optional<std::wstring> text = ReadKeyString(key.get(), EntryName(entry));
    try
    {
        if (text && !text->empty() && text->front() == UnconfirmedMark)
            Write(EntryName(entry), text->substr(1));
    }
    catch (const WException& failure)
    {
        FailJournalWrite(failureCode, failure);
    }
}

void RunJournal::Withdraw(size_t entry)
{
    if (!Records())
        return;
    const std::optional<std::wstring> text = ReadKeyString(key.get(), EntryName(entry));
    if (text && !text->empty() && text->front() != UnconfirmedMark)
        Write(EntryName(entry), std::wstring(1, UnconfirmedMark) + *text);
}

void RunJournal::RecordMove(DWORD failureCode, std::wstring_view from, std::wstring_view to)
{
    if (!Records())
        return;
    try
    {
        WriteKeyString(key.get(), MovedFromValue, from);
        Write(MovedToValue, std::wstring(to));
    }
    catch (const WException& failure)
    {
        FailJournalWrite(failureCode, failure);
    }
}

std::optional<InterruptedRun> ReadRunJournal(std::wstring_view serviceName)
{
    const Ravix::CRegOpen<0, Ravix::RegView::Bits32> key(HKEY_LOCAL_MACHINE, RunJournalKeyPath(serviceName),
                                                         KEY_QUERY_VALUE | READ_CONTROL);
    if (key.Failed())
        return std::nullopt;
    InterruptedRun run;
    run.untrustedOwner = UntrustedKeyOwner(key.key);
    if (!run.untrustedOwner.empty())
        return run;
    DWORD keep = 0;
    const Ravix::CRegRead<0, Ravix::RegView::Bits32> keepRead(key.key, KeepConfigurationValue, keep);
    run.keepConfiguration = keepRead.Succeeded() && keepRead.valueType == REG_DWORD && keep != 0;
    // Entries are numbered without gaps: the first missing number ends the journal.
    for (size_t entry = 0;; ++entry)
    {
        const std::optional<std::wstring> text = ReadKeyString(key.key, EntryName(entry));
        if (!text)
            break;
        if (!text->empty() && text->front() != UnconfirmedMark)
            run.commands += *text;
        else if (*text == std::wstring(1, UnconfirmedMark) + std::wstring(UninstallCommand::RmTnLsa.opening))
            run.unconfirmedShare = true;
    }
    return run;
}

bool DeleteRunJournal(std::wstring_view serviceName)
{
    // The installer and the uninstaller are 32-bit programs: RegDeleteKeyW (there on every Windows version)
    // deletes from their view of HKLM\SOFTWARE, the 32-bit one.
    const LSTATUS status = RegDeleteKeyW(HKEY_LOCAL_MACHINE, RunJournalKeyPath(serviceName).c_str());
    DeleteEmptyMachineKey(RootKeyPath);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}
