// Removing the installation's files and folders: what cannot go now is deleted at the next restart,
// a folder that still holds something the installation did not create is kept.
#pragma once

#include <windows.h>

#include <set>
#include <string>
#include <string_view>

namespace PathRemovalText {
inline constexpr std::wstring_view DeletingFile = L"Deleting file '";
inline constexpr std::wstring_view RemovingFolder = L"Removing folder '";
inline constexpr std::wstring_view Scheduling = L"Scheduling deletion at restart of '";
inline constexpr std::wstring_view KeepingFolder = L"Keeping folder '";
inline constexpr std::wstring_view KeepingReason = L"': it holds files the installation did not create";
inline constexpr std::wstring_view NotRemoved = L"Cannot remove '";
inline constexpr std::wstring_view Close = L"'";
inline constexpr std::wstring_view NotAFullPath = L"': not a full path";
inline constexpr std::wstring_view IsARoot = L"': the root of a drive or share";
} // namespace PathRemovalText

enum class RemovalOutcome
{
    Removed,
    Absent,
    Scheduled,
    Kept,
    Failed
};

class PathRemoval
{
public:
    // Deletes the file (read-only files too); when that fails, schedules it for deletion at restart.
    // A path that is not fully qualified (relative, "C:file") is never resolved: it fails.
    RemovalOutcome RemoveFile(const std::wstring& path);
    // Removes an empty folder. When that fails, a folder that is empty or whose remaining entries are all
    // scheduled for deletion is scheduled after them; a folder holding anything else is kept, whatever the
    // error. A root, or a path that is not fully qualified ("C:"), is never touched: it fails.
    RemovalOutcome RemoveFolder(const std::wstring& path);

    bool AnythingScheduled() const { return !scheduled_.empty(); }
    bool AnythingFailed() const { return failed_; }

private:
    RemovalOutcome Schedule(const std::wstring& path);
    RemovalOutcome Refuse(const std::wstring& path, std::wstring_view reason);
    bool HoldsOnlyScheduledEntries(const std::wstring& folder) const;
    static std::wstring Key(const std::wstring& path);

    std::set<std::wstring> scheduled_; // upper-case paths
    bool failed_ = false;
};
