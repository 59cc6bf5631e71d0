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
inline constexpr std::wstring_view SkippingLink = L"Skipping link '";
inline constexpr std::wstring_view SkippingLinkEnd = L"': nothing behind it is deleted";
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
    // Files and folders below installDir are reached only through folders that are not links, up to and
    // including installDir; others only through a folder of their own that is not one.
    explicit PathRemoval(std::wstring installDir = {}) : installDir_(std::move(installDir)) {}

    // Deletes the file (read-only files too); when that fails, schedules it for deletion at restart.
    // A path that is not fully qualified (relative, "C:file") is never resolved: it fails.
    RemovalOutcome RemoveFile(const std::wstring& path);
    // A file behind a link is kept, the link named once.
    // Removes an empty folder; a link is removed itself (or, when it cannot be, left and named), never emptied
    // or scheduled. When the removal of a folder fails, a folder that is empty or whose remaining entries are all
    // scheduled for deletion is scheduled after them; a folder holding anything else is kept, whatever the
    // error. A root, or a path that is not fully qualified ("C:"), is never touched: it fails.
    RemovalOutcome RemoveFolder(const std::wstring& path);

    bool AnythingScheduled() const { return !scheduled_.empty(); }
    bool AnythingFailed() const { return failed_; }

private:
    RemovalOutcome Schedule(const std::wstring& path);
    RemovalOutcome Refuse(const std::wstring& path, std::wstring_view reason);
    bool HoldsOnlyScheduledEntries(const std::wstring& folder) const;
    // The first folder above path, up to installDir, that is a link; empty when there is none.
    std::wstring LinkAbove(const std::wstring& path) const;
    // Keeps what lies behind the link; the link is named once.
    RemovalOutcome SkipBehind(const std::wstring& link);
    static std::wstring Key(const std::wstring& path);

    std::wstring installDir_;
    std::set<std::wstring> scheduled_; // upper-case paths
    std::set<std::wstring> linksNamed_; // upper-case paths
    bool failed_ = false;
};
