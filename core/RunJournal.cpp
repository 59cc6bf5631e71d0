#include "core/RunJournal.h"

#include <cwchar>
#include <vector>

#include "foundation/WException.h"
#include "winsys/UniqueHandle.h"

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

std::optional<std::wstring> ReadString(HKEY key, const std::wstring& name)
{
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
        return std::nullopt;
    std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(data.data(), wcsnlen(data.data(), data.size()));
}
} // namespace

std::wstring RunJournalKeyPath(std::wstring_view serviceName)
{
    return std::wstring(RootKeyPath) + L"\\" + std::wstring(serviceName);
}

RunJournal::RunJournal(std::wstring_view serviceName, bool keepConfiguration) : serviceName(serviceName)
{
    DeleteRunJournal(serviceName);
    Check(RegCreateKeyExW(HKEY_LOCAL_MACHINE, RunJournalKeyPath(serviceName).c_str(), 0, nullptr, 0,
                          KEY_QUERY_VALUE | KEY_SET_VALUE | View, nullptr, &key, nullptr),
          L"RegCreateKeyEx()");
    if (keepConfiguration)
    {
        const DWORD one = 1;
        Check(RegSetValueExW(key, std::wstring(KeepConfigurationValue).c_str(), 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&one), sizeof one),
              L"RegSetValueEx()");
    }
    active = this;
}

RunJournal::~RunJournal()
{
    if (active == this)
        active = nullptr;
    RegCloseKey(key);
    DeleteRunJournal(serviceName);
}

void RunJournal::Write(size_t entry, const std::wstring& text) const
{
    Check(RegSetValueExW(key, EntryName(entry).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
          L"RegSetValueEx()");
    // On the disk before the change is made.
    RegFlushKey(key);
}

size_t RunJournal::Record(const UninstallCommandForm& form, std::wstring_view value, bool confirmed)
{
    if (!active)
        return 0;
    std::wstring text = confirmed ? std::wstring() : std::wstring(1, UnconfirmedMark);
    text.append(form.opening).append(value).append(form.closing);
    const size_t entry = active->entries++;
    active->Write(entry, text);
    return entry;
}

void RunJournal::Confirm(size_t entry)
{
    if (!active)
        return;
    const std::optional<std::wstring> text = ReadString(active->key, EntryName(entry));
    if (text && !text->empty() && text->front() == UnconfirmedMark)
        active->Write(entry, text->substr(1));
}

void RunJournal::Withdraw(size_t entry)
{
    if (!active)
        return;
    const std::optional<std::wstring> text = ReadString(active->key, EntryName(entry));
    if (text && !text->empty() && text->front() != UnconfirmedMark)
        active->Write(entry, std::wstring(1, UnconfirmedMark) + *text);
}

std::optional<InterruptedRun> ReadRunJournal(std::wstring_view serviceName)
{
    Ravix::UniqueHKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, RunJournalKeyPath(serviceName).c_str(), 0, KEY_QUERY_VALUE | View,
                      key.put()) != ERROR_SUCCESS)
        return std::nullopt;
    InterruptedRun run;
    DWORD keep = 0, size = sizeof keep, type = 0;
    run.keepConfiguration = RegQueryValueExW(key.get(), std::wstring(KeepConfigurationValue).c_str(), nullptr, &type,
                                             reinterpret_cast<BYTE*>(&keep), &size) == ERROR_SUCCESS &&
                            type == REG_DWORD && keep != 0;
    // Entries are numbered without gaps: the first missing number ends the journal.
    for (size_t entry = 0;; ++entry)
    {
        const std::optional<std::wstring> text = ReadString(key.get(), EntryName(entry));
        if (!text)
            break;
        if (!text->empty() && text->front() != UnconfirmedMark)
            run.commands += *text;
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
