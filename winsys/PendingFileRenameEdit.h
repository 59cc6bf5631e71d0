#pragma once
// A guarded edit of "PendingFileRenameOperations": the value's place, the rule that an absent value reads as
// an empty list, and the failures an edit that keeps conflicting or cannot get the mutex raises (ConflictError,
// TimeoutError). Subclasses say what the edit changes.
#include "winsys/RegSafeModify.h"

#include <string>
#include <string_view>

namespace Ravix {
constexpr std::wstring_view SessionManagerKeyPath = L"HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr std::wstring_view PendingFileRenameOperationsName = L"PendingFileRenameOperations";

template <class ConflictError, class TimeoutError> class PendingFileRenameEdit : public CRegSafeModify
{
public:
    std::wstring ValueKeyPath() const override { return std::wstring(SessionManagerKeyPath); }
    std::wstring ValueName() const override { return std::wstring(PendingFileRenameOperationsName); }
    void OnConflict(DWORD attempt, DWORD elapsedMs) override
    {
        if (!MayRetryConflict(attempt, elapsedMs))
            throw ConflictError();
    }
    DWORD MutexWaitTime(DWORD elapsedMs) override
    {
        if (const auto left = MutexTimeLeft(elapsedMs))
            return *left;
        throw TimeoutError();
    }
    void ReadList(HKEY key, const std::wstring& name, StringList& list, DWORD& type) override
    {
        ReadListOrEmpty(key, name, list, type);
    }
};
} // namespace Ravix
