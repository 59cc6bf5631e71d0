#include "core/RunJournal.h"

#include <cwchar>
#include <vector>

#include "foundation/WException.h"
#include "winsys/UniqueHandle.h"
#include "core/ExitCodes.h"
#include "core/FailurePolicy.h"
#include "core/ProtectedKey.h"

using namespace RunJournalFormat;

namespace {
// The installer and the uninstaller are 32-bit programs: their HKLM\SOFTWARE is the 32-bit view, which
// RegDeleteKeyW (there on every Windows version) also deletes from.
constexpr REGSAM View = KEY_WOW64_32KEY;

RunJournal* active = nullptr;

std::wstring EntryName(size_t entry)
{
    wchar_t name[16];
    std::swprintf(name, 16, L"%04u", static_cast<unsigned>(entry));
    return name;
}

void Check(LSTATUS status, const wchar_t* function)
{
    if (status != ERROR_SUCCESS)
        throw SystemError(function, static_cast<DWORD>(status));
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
            const DWORD one = 1;
            Check(RegSetValueExW(key.get(), std::wstring(KeepConfigurationValue).c_str(), 0, REG_DWORD,
                                 reinterpret_cast<const BYTE*>(&one), sizeof one),
                  L"RegSetValueEx()");
            FlushProtectedKey(key.get());
        }
    }
    catch (const WException& failure)
    {
        DeleteRunJournal(serviceName);
        FailJournalWrite(ExitCode::RegistryKeyFailed, failure);
    }
    active = this;
}

RunJournal::~RunJournal()
{
    if (active == this)
        active = nullptr;
    key.reset();
    DeleteRunJournal(serviceName);
}

void RunJournal::Write(size_t entry, const std::wstring& text) const
{
    Check(RegSetValueExW(key.get(), EntryName(entry).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
          L"RegSetValueEx()");
    // On the disk before the change is made.
    FlushProtectedKey(key.get());
}

size_t RunJournal::Record(DWORD failureCode, const UninstallCommandForm& form, std::wstring_view value, bool confirmed)
{
    if (!active)
        return 0;
    std::wstring text = confirmed ? std::wstring() : std::wstring(1, UnconfirmedMark);
    text.append(form.opening).append(value).append(form.closing);
    // Numbered once written: a failed write leaves no gap for a later entry to sit behind.
    const size_t entry = active->entries;
    try
    {
        active->Write(entry, text);
    }
    catch (const WException& failure)
    {
        FailJournalWrite(failureCode, failure);
    }
    ++active->entries;
    return entry;
}

void RunJournal::Confirm(DWORD failureCode, size_t entry)
{
    if (!active)
        return;
    const std::optional<std::wstring> text = ReadKeyString(active->key.get(), EntryName(entry));
    try
    {
        if (text && !text->empty() && text->front() == UnconfirmedMark)
            active->Write(entry, text->substr(1));
    }
    catch (const WException& failure)
    {
        FailJournalWrite(failureCode, failure);
    }
}

void RunJournal::Withdraw(size_t entry)
{
    if (!active)
        return;
    const std::optional<std::wstring> text = ReadKeyString(active->key.get(), EntryName(entry));
    if (text && !text->empty() && text->front() != UnconfirmedMark)
        active->Write(entry, std::wstring(1, UnconfirmedMark) + *text);
}

std::optional<InterruptedRun> ReadRunJournal(std::wstring_view serviceName)
{
    Ravix::UniqueHKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, RunJournalKeyPath(serviceName).c_str(), 0,
                      KEY_QUERY_VALUE | READ_CONTROL | View, key.put()) != ERROR_SUCCESS)
        return std::nullopt;
    InterruptedRun run;
    run.untrustedOwner = UntrustedKeyOwner(key.get());
    if (!run.untrustedOwner.empty())
        return run;
    DWORD keep = 0, size = sizeof keep, type = 0;
    run.keepConfiguration = RegQueryValueExW(key.get(), std::wstring(KeepConfigurationValue).c_str(), nullptr, &type,
                                             reinterpret_cast<BYTE*>(&keep), &size) == ERROR_SUCCESS &&
                            type == REG_DWORD && keep != 0;
    // Entries are numbered without gaps: the first missing number ends the journal.
    for (size_t entry = 0;; ++entry)
    {
        const std::optional<std::wstring> text = ReadKeyString(key.get(), EntryName(entry));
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
    const LSTATUS status = RegDeleteKeyW(HKEY_LOCAL_MACHINE, RunJournalKeyPath(serviceName).c_str());
    Ravix::UniqueHKey root;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, std::wstring(RootKeyPath).c_str(), 0, KEY_QUERY_VALUE | View, root.put()) ==
        ERROR_SUCCESS)
    {
        DWORD subkeys = 0, values = 0;
        if (RegQueryInfoKeyW(root.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                             nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
            subkeys == 0 && values == 0)
        {
            root.reset();
            RegDeleteKeyW(HKEY_LOCAL_MACHINE, std::wstring(RootKeyPath).c_str());
        }
    }
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}
