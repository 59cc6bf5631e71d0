/*
 * Keeps a set of the paths pending deletion and refreshes it only when the registry key signals a
 * change. MayHoldDeletionOf checks the event and calls Reread if needed, all under one lock, since
 * the check itself resets the event. Any failure leads to the answer true, so a caller never skips
 * a cancel by mistake.
 */
#include "winsys/PendingDeletionWatch.h"

#include "winsys/DeleteOnReboot.h"
#include "winsys/KeyPath.h"
#include "winsys/PendingOperationPaths.h"
#include "winsys/RegValueData.h"

namespace Ravix {
namespace {
class LockGuard
{
public:
    explicit LockGuard(CRITICAL_SECTION& section) : section(section) { EnterCriticalSection(&section); }
    ~LockGuard() { LeaveCriticalSection(&section); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    CRITICAL_SECTION& section;
};
} // namespace

PendingDeletionWatch::PendingDeletionWatch() : changed(CreateEventW(nullptr, FALSE, FALSE, nullptr))
{
    InitializeCriticalSection(&lock);
    const KeyPathParts parts = SplitKeyPath(SessionManagerKeyPath);
    HKEY opened = nullptr;
    // If this fails, key stays empty and every query answers true.
    if (RegOpenKeyExW(parts.root, parts.subKey.c_str(), 0, KEY_QUERY_VALUE | KEY_NOTIFY, &opened) == ERROR_SUCCESS)
        key.reset(opened);
}

PendingDeletionWatch::~PendingDeletionWatch()
{
    DeleteCriticalSection(&lock);
}

bool PendingDeletionWatch::MayHoldDeletionOf(std::wstring_view path)
{
    LockGuard guard(lock);
    if (!key || !changed)
        return true;
    // A change signalled before this point is seen here; one after it is as if it came after the cancel.
    if (!copyCurrent || WaitForSingleObject(changed.get(), 0) != WAIT_TIMEOUT)
        copyCurrent = Reread();
    return !copyCurrent || deletionKeys.count(DeletionKeyOfPath(path)) != 0;
}

// A notification fires once, so each read has to arm it anew.
bool PendingDeletionWatch::Reread()
{
    // Armed before the read, so that a change made after the read is signalled.
    if (RegNotifyChangeKeyValue(key.get(), FALSE, REG_NOTIFY_CHANGE_LAST_SET, changed.get(), TRUE) != ERROR_SUCCESS)
        return false;
    const std::wstring name(PendingFileRenameOperationsName);
    StringList list;
    DWORD type = 0;
    const RegCallResult read = ReadStringList(key.get(), name.c_str(), type, list);
    if (read.code == ERROR_FILE_NOT_FOUND)
        list.clear();
    else if (read.code != 0)
        return false;
    deletionKeys.clear();
    // Elements come in pairs of source and destination, and an empty destination marks a deletion.
    // Renames are left out, as is a lone last element.
    for (size_t i = 0; i + 1 < list.size(); i += 2)
        if (list[i + 1].empty())
            deletionKeys.insert(DeletionKeyOfSource(list[i]));
    return true;
}
} // namespace Ravix
