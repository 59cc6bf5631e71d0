#pragma once
// Files an operation overwrites: each is moved aside, into a unique name in its own folder, before the new
// file is written, so that a rollback puts it back instead of leaving the path empty.
#include <windows.h>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class RunJournal;

namespace OverwrittenFilesText {
inline constexpr std::wstring_view Restoring = L"Rollback: restoring overwritten file '";
inline constexpr std::wstring_view RestoreFailed = L"Rollback: restoring overwritten file failed";
inline constexpr std::wstring_view KeptAs = L"Rollback: the overwritten file is kept as '";
inline constexpr std::wstring_view AsidePrefix = L"tno";
} // namespace OverwrittenFilesText

class OverwrittenFiles
{
public:
    // Each move aside is journalled before it is made.
    explicit OverwrittenFiles(RunJournal& journal) : journal(journal) {}
    OverwrittenFiles(const OverwrittenFiles&) = delete;
    OverwrittenFiles& operator=(const OverwrittenFiles&) = delete;

    // Moves the existing file at path aside; nothing for a path that is not a file. Returns 0 or the
    // Windows error code of the failed move (the file then stays where it is).
    DWORD MoveAside(const std::wstring& path);
    bool WasMovedAside(const std::wstring& path) const;
    // Where the file at path was moved; empty when it was not.
    std::wstring AsidePathOf(const std::wstring& path) const;
    // Whether path is where some operation of this process moved a file aside, not yet restored or deleted.
    static bool IsAsideCopy(const std::wstring& path);

    // Puts every file moved aside back, newest first; call once the new files have been removed. Reports and
    // keeps a moved-aside copy when that fails. Never raises.
    void RestoreAll() noexcept;
    // Deletes every moved-aside copy: the overwrite is kept. A copy in use is deleted at the next restart.
    void Discard() noexcept;

private:
    RunJournal& journal;
    std::vector<std::pair<std::wstring, std::wstring>> moved_; // path, where it was moved
};
