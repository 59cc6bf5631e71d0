/*
 * Cancels or schedules the deletion of one file at restart. The constructor normalises the path
 * first, because cancelling compares it with the recorded entries. Cancelling edits the list of
 * pending operations through Modify and WriteList, while scheduling leaves the recording to
 * Windows. The two free functions turn any WException into false.
 */
#include "winsys/DeleteOnReboot.h"

#include "winsys/FileRemove.h"
#include "winsys/PathMakeAbs.h"
#include "winsys/PendingDeletionWatch.h"
#include "winsys/PendingOperationPaths.h"
#include "winsys/RegDeleteValue.h"
#include "winsys/Transaction.h"
#include "winsys/Wow64.h"

namespace Ravix {
namespace {
// The long form of an existing path; the path itself when Windows cannot give one.
std::wstring LongPathOf(const std::wstring& path)
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;)
    {
        const DWORD length = GetLongPathNameW(path.c_str(), buffer.data(), DWORD(buffer.size()));
        if (length == 0)
            return path;
        // On success the length excludes the terminating null; when the buffer is too small it is
        // the size needed, so the loop grows the buffer and asks again.
        if (length < buffer.size())
        {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(length + 1);
    }
}

std::wstring AbsolutePathOf(std::wstring_view path)
{
    const std::wstring input(path);
    std::wstring absolute;
    CPathMakeAbs<0> makeAbs(input, absolute);
    return makeAbs.Failed() ? input : absolute;
}
} // namespace

DeleteOnReboot::DeleteOnReboot(std::wstring_view path, PathExistence existence)
    : path(existence == PathExistence::Absent ? AbsolutePathOf(path) : LongPathOf(AbsolutePathOf(path)))
{}

bool DeleteOnReboot::Cancel()
{
    mode = CancelMode;
    return Run();
}

void DeleteOnReboot::Schedule()
{
    CHandle<1> mutex;
    // The mutex is taken only where registry transactions are unavailable; otherwise the handle
    // stays empty.
    if (!TransactedRegistryAvailable())
        mutex = AcquireGuardMutex(GuardName(), GetTickCount());
    GuardMutexRelease release(mutex);
    // A path under System32 is recorded as given, not redirected.
    Wow64FsRedirectionOff redirectionOff;
    CFileRemove<1> remove(path, true);
}

// The list holds pairs of source and target, and an empty target means deletion. With {A, "", B,
// C} and A as the file, the first pair goes and {B, C} remains. The index stays put after an erase
// because the next pair has moved into its place. An unpaired last string is left alone.
bool DeleteOnReboot::Modify(StringList& list)
{
    const std::wstring file = DeletionKeyOfPath(path);
    bool changed = false;
    size_t i = 0;
    while (i + 1 < list.size())
    {
        const bool isDeletion = list[i + 1].empty();
        if (isDeletion && DeletionKeyOfSource(list[i]) == file)
        {
            list.erase(list.begin() + i, list.begin() + i + 2);
            changed = true;
        }
        else
        {
            i += 2;
        }
    }
    return changed;
}

void DeleteOnReboot::WriteList(HKEY key, const std::wstring& name, const StringList& list, DWORD type)
{
    if (!list.empty())
        return CRegSafeModify::WriteList(key, name, list, type);
    CRegDeleteValue<1, 0> remove(key, name);
}

bool CancelDeleteOnReboot(std::wstring_view path, DeleteOnReboot::PathExistence existence)
{
    try
    {
        DeleteOnReboot editor(path, existence);
        // True means that nothing failed, not that an entry was removed: a path the watch rules
        // out skips the edit.
        if (LazySingleton<PendingDeletionWatch>::Instance().MayHoldDeletionOf(editor.Path()))
            editor.Cancel();
        return true;
    }
    catch (const WException&)
    {
        return false;
    }
}

bool ScheduleDeleteOnReboot(std::wstring_view path)
{
    try
    {
        DeleteOnReboot(path).Schedule();
        return true;
    }
    catch (const WException&)
    {
        return false;
    }
}
} // namespace Ravix
