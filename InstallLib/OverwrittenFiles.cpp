/*
 * Moves existing files out of the way under unique names in their own folders, and later either
 * moves them back or deletes them. MoveAside adds each pair of paths to the object's own list and
 * the new name to a process-wide list, which IsAsideCopy searches on behalf of every object.
 * RestoreAll and Discard both take the copies off the shared list and empty the object's own, so
 * whichever runs first leaves the other nothing to do.
 */
#include "InstallLib/OverwrittenFiles.h"
#include "InstallLib/RemoveCreatedFile.h"

#include <algorithm>

#include "foundation/CallNames.h"
#include "foundation/Console.h"
#include "foundation/WException.h"
#include "winsys/DeleteOnReboot.h"
#include "winsys/Path.h"
#include "core/ExitCodes.h"
#include "core/RunJournal.h"
#include "core/UninstallCommands.h"

namespace {
// Every aside copy of the process's operations (the run is single-threaded).
std::vector<std::wstring>& LiveAsideCopies()
{
    static std::vector<std::wstring> copies;
    return copies;
}

void Forget(const std::wstring& aside)
{
    std::vector<std::wstring>& copies = LiveAsideCopies();
    copies.erase(std::remove_if(copies.begin(), copies.end(),
                                [&](const std::wstring& copy) { return _wcsicmp(copy.c_str(), aside.c_str()) == 0; }),
                 copies.end());
}
} // namespace

bool OverwrittenFiles::IsAsideCopy(const std::wstring& path)
{
    const std::vector<std::wstring>& copies = LiveAsideCopies();
    return std::any_of(copies.begin(), copies.end(),
                       [&](const std::wstring& copy) { return _wcsicmp(copy.c_str(), path.c_str()) == 0; });
}

DWORD OverwrittenFiles::MoveAside(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A second call for the same path does nothing, so the copy from the first call stays the one
    // that is restored.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || WasMovedAside(path))
        return 0;
    const std::wstring folder = SplitPath(path).parent;
    wchar_t aside[MAX_PATH];
    // With 0 as its number GetTempFileNameW also creates an empty file, which reserves the name.
    // That is why the move below needs the replace flag and the failure paths delete the
    // placeholder.
    if (!GetTempFileNameW(folder.c_str(), std::wstring(OverwrittenFilesText::AsidePrefix).c_str(), 0, aside))
        return GetLastError();
    // Journalled before the move: an interrupted run's undo puts the file back.
    try
    {
        journal.Record(ExitCode::TargetFileWriteFailed, UninstallCommand::RestoreFile,
                       aside + std::wstring(1, UninstallCommand::RestoreFileSeparator) + path);
    }
    catch (...)
    {
        DeleteFileW(aside);
        throw;
    }
    if (!MoveFileExW(path.c_str(), aside, MOVEFILE_REPLACE_EXISTING))
    {
        // Read before DeleteFileW, which can change the last error.
        const DWORD error = GetLastError();
        DeleteFileW(aside);
        return error;
    }
    // Listed only after the move has succeeded, so neither RestoreAll nor Discard meets a mere
    // placeholder.
    moved_.emplace_back(path, aside);
    LiveAsideCopies().push_back(aside);
    return 0;
}

bool OverwrittenFiles::WasMovedAside(const std::wstring& path) const
{
    return std::any_of(moved_.begin(), moved_.end(),
                       [&](const auto& entry) { return _wcsicmp(entry.first.c_str(), path.c_str()) == 0; });
}

std::wstring OverwrittenFiles::AsidePathOf(const std::wstring& path) const
{
    for (const auto& [original, aside] : moved_)
        if (_wcsicmp(original.c_str(), path.c_str()) == 0)
            return aside;
    return {};
}

void OverwrittenFiles::RestoreAll() noexcept
{
    for (auto entry = moved_.rbegin(); entry != moved_.rend(); ++entry)
    {
        try
        {
            // Comes before the move, so the shared list drops the copy even when it cannot be
            // moved back and stays on disk.
            Forget(entry->second);
            PrintLine(std::wstring(OverwrittenFilesText::Restoring) + entry->first + L"'");
            if (MoveFileExW(entry->second.c_str(), entry->first.c_str(), MOVEFILE_REPLACE_EXISTING))
                continue;
            const SystemError error(MoveFileExCall, GetLastError());
            PrintLine(OverwrittenFilesText::RestoreFailed);
            PrintLine(error.Description());
            PrintLine(std::wstring(OverwrittenFilesText::KeptAs) + entry->second + L"'");
        }
        catch (...)
        {
            // A rollback reports what it can and goes on.
        }
    }
    // Emptied after failures too: a second call does not try them again.
    moved_.clear();
}

void OverwrittenFiles::Discard() noexcept
{
    for (const auto& [path, aside] : moved_)
    {
        try
        {
            Forget(aside);
            if (!DeleteFileW(aside.c_str()))
                ScheduleRollbackDeletion(aside);
        }
        catch (...)
        {
            // Left for the user; the installation itself is complete.
        }
    }
    moved_.clear();
}
