#pragma once
// Pending deletions of one file at the next restart, in "PendingFileRenameOperations".
#include "foundation/WException.h"
#include "winsys/RegSafeModify.h"

#include <string>
#include <string_view>

namespace Ravix {
constexpr std::wstring_view SessionManagerKeyPath = L"HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr std::wstring_view PendingFileRenameOperationsName = L"PendingFileRenameOperations";

class DeleteOnReboot : public CRegSafeModify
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

    std::wstring ValueKeyPath() const override;
    std::wstring ValueName() const override;
    bool Modify(StringList& list) override;
    void OnConflict(DWORD attempt, DWORD elapsedMs) override;
    DWORD MutexWaitTime(DWORD elapsedMs) override;
    // An absent value reads as an empty list.
    void ReadList(HKEY key, const std::wstring& name, StringList& list, DWORD& type) override;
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
