#pragma once
// A copy of the pending deletions in "PendingFileRenameOperations", read again only after the key that
// holds the value has reported a change. It tells without taking the guard of the value whether a
// guarded cancel of a path could find anything to remove.
#include "winsys/LazySingleton.h"
#include "winsys/UniqueHandle.h"

#include <windows.h>

#include <string>
#include <string_view>
#include <unordered_set>

namespace Ravix {
class PendingDeletionWatch : public LazySingletonObject<PendingDeletionWatch>
{
public:
    PendingDeletionWatch();
    ~PendingDeletionWatch();

    // False only when the value as it stands now holds no deletion of the path (compared as
    // DeleteOnReboot compares them); true also whenever the value cannot be watched or read.
    bool MayHoldDeletionOf(std::wstring_view path);

private:
    // Re-arms the change notification, then reads the value; false when either fails.
    bool Reread();

    UniqueHKey key;
    UniqueHandle changed; // auto-reset event the key signals on a change of any of its values
    bool copyCurrent = false;
    std::unordered_set<std::wstring> deletionKeys;
    CRITICAL_SECTION lock;
};
} // namespace Ravix
