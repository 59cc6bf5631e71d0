/*
 * Writes a folder move into the run journal and later decides whether an interrupted run already
 * made that move. Both sides bring their paths to the same absolute form, so a relative path or a
 * trailing backslash does not hide a match. The decision combines the recorded paths with what is
 * on the disk now.
 */
#include "upgrade/JournalledMove.h"

#include <windows.h>

#include "winsys/OrdinalIgnoreCase.h"
#include "winsys/PathMakeAbs.h"
#include "winsys/RegOpen.h"
#include "core/ExitCodes.h"
#include "core/ProtectedKey.h"
#include "core/RunJournal.h"

using namespace RunJournalFormat;

namespace {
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
    // An empty path matches nothing, not even another empty one.
    return !x.empty() && Ravix::EqualOrdinalIgnoreCase(x, y);
}
} // namespace

void RecordMoveInJournal(RunJournal& journal, const std::wstring& from, const std::wstring& to)
{
    journal.RecordMove(ExitCode::RenameExistingDirRejected, Absolute(from), Absolute(to));
}

bool JournalRecordsCompletedMove(std::wstring_view journalName, const std::wstring& from, const std::wstring& to)
{
    // The journal lives in the 32-bit view.
    const Ravix::CRegOpen<0, Ravix::RegView::Bits32> key(HKEY_LOCAL_MACHINE, RunJournalKeyPath(journalName),
                                                         KEY_QUERY_VALUE | READ_CONTROL);
    // A record in a key someone else owns is not the run's: the move is then checked as a new one.
    if (key.Failed() || !UntrustedKeyOwner(key.key).empty())
        return false;
    // A missing target does not count against the move; only an existing file there does.
    const DWORD toAttributes = GetFileAttributesW(to.c_str());
    const bool toIsFile = toAttributes != INVALID_FILE_ATTRIBUTES && (toAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    return SamePath(ReadKeyString(key.key, MovedFromValue).value_or(L""), from) &&
           SamePath(ReadKeyString(key.key, MovedToValue).value_or(L""), to) &&
           GetFileAttributesW(from.c_str()) == INVALID_FILE_ATTRIBUTES && !toIsFile;
}
