#pragma once
// Pending deletions of one file at the next restart, in "PendingFileRenameOperations".
#include "foundation/WException.h"
#include "winsys/PendingFileRenameEdit.h"

#include <string>
#include <string_view>

namespace Ravix {
class DeleteOnReboot;
using DeleteOnRebootEdit = PendingFileRenameEdit<RegSafeModifyTransactionAborted<DeleteOnReboot>,
                                                 RegSafeModifyMutexAcquireTimeout<DeleteOnReboot>>;

class DeleteOnReboot : public DeleteOnRebootEdit
{
public:
    using TransactionAborted = RegSafeModifyTransactionAborted<DeleteOnReboot>;
    using MutexAcquireTimeout = RegSafeModifyMutexAcquireTimeout<DeleteOnReboot>;

    enum Mode : DWORD
    {
        CancelMode = 0,
    };

    // Whether the file is known not to exist: a path that does not exist has no long form to look up.
    enum class PathExistence
    {
        Unknown,
        Absent,
    };

    // The path is made absolute and, where the file exists, long.
    explicit DeleteOnReboot(std::wstring_view path, PathExistence existence = PathExistence::Unknown);

    const std::wstring& Path() const { return path; }

    // Removes the file's pending deletions; true when any was removed.
    bool Cancel();
    // Asks Windows to delete the file at the next restart.
    void Schedule();

    bool Modify(StringList& list) override;
    // An empty list deletes the value.
    void WriteList(HKEY key, const std::wstring& name, const StringList& list, DWORD type) override;

private:
    std::wstring path;
    DWORD mode = CancelMode;
};

// DeleteOnReboot(path).Cancel() / .Schedule(): true on success, false for any WException. The cancel takes
// the guarded edit only when the value could hold a deletion of the path (PendingDeletionWatch).
bool CancelDeleteOnReboot(std::wstring_view path,
                          DeleteOnReboot::PathExistence existence = DeleteOnReboot::PathExistence::Unknown);
bool ScheduleDeleteOnReboot(std::wstring_view path);
} // namespace Ravix
