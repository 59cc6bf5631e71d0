#include "upgrade/JournalledMove.h"

#include <windows.h>

#include "foundation/WException.h"
#include "winsys/PathMakeAbs.h"
#include "winsys/UniqueHandle.h"
#include "core/ProtectedKey.h"
#include "core/RunJournal.h"

using namespace JournalledMoveFormat;

namespace {
// The journal lives in the 32-bit view.
constexpr REGSAM View = KEY_WOW64_32KEY;

std::wstring Absolute(const std::wstring& path)
{
    std::wstring absolute;
    Ravix::CPathMakeAbs<0> makeAbs(path, absolute);
    std::wstring result = makeAbs.Failed() ? path : absolute;
    while (result.size() > 3 && result.back() == L'\\')
        result.pop_back();
    return result;
}

bool SamePath(const std::wstring& a, const std::wstring& b)
{
    const std::wstring x = Absolute(a), y = Absolute(b);
    return !x.empty() && x.size() == y.size() && _wcsicmp(x.c_str(), y.c_str()) == 0;
}
} // namespace

void RecordMoveInJournal(std::wstring_view journalName, const std::wstring& from, const std::wstring& to)
{
    Ravix::UniqueHKey key;
    const LSTATUS status =
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, RunJournalKeyPath(journalName).c_str(), 0, KEY_SET_VALUE | View, key.put());
    if (status != ERROR_SUCCESS)
        throw SystemError(L"RegOpenKeyEx()", static_cast<DWORD>(status));
    WriteKeyString(key.get(), FromValue, Absolute(from));
    WriteKeyString(key.get(), ToValue, Absolute(to));
    RegFlushKey(key.get());
}

bool JournalRecordsCompletedMove(std::wstring_view journalName, const std::wstring& from, const std::wstring& to)
{
    Ravix::UniqueHKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, RunJournalKeyPath(journalName).c_str(), 0, KEY_QUERY_VALUE | View,
                      key.put()) != ERROR_SUCCESS)
        return false;
    const DWORD toAttributes = GetFileAttributesW(to.c_str());
    const bool toIsFile = toAttributes != INVALID_FILE_ATTRIBUTES && (toAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    return SamePath(ReadKeyString(key.get(), FromValue).value_or(L""), from) &&
           SamePath(ReadKeyString(key.get(), ToValue).value_or(L""), to) &&
           GetFileAttributesW(from.c_str()) == INVALID_FILE_ATTRIBUTES && !toIsFile;
}
