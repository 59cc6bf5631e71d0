#include "InstallLib/OverwrittenFiles.h"
#include "InstallLib/RemoveCreatedFile.h"

#include <algorithm>

#include "core/ExitCodes.h"
#include "core/RunJournal.h"
#include "core/UninstallCommands.h"
#include "foundation/Console.h"
#include "foundation/WException.h"
#include "winsys/DeleteOnReboot.h"
#include "winsys/Path.h"

DWORD OverwrittenFiles::MoveAside(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || WasMovedAside(path))
        return 0;
    const std::wstring folder = SplitPath(path).parent;
    wchar_t aside[MAX_PATH];
    if (!GetTempFileNameW(folder.c_str(), std::wstring(OverwrittenFilesText::AsidePrefix).c_str(), 0, aside))
        return GetLastError();
    // Journalled before the move: an interrupted run's undo puts the file back.
    try
    {
        RunJournal::Record(ExitCode::TargetFileWriteFailed, UninstallCommand::RestoreFile,
                           aside + std::wstring(1, UninstallCommand::RestoreFileSeparator) + path);
    }
    catch (...)
    {
        DeleteFileW(aside);
        throw;
    }
    if (!MoveFileExW(path.c_str(), aside, MOVEFILE_REPLACE_EXISTING))
    {
        const DWORD error = GetLastError();
        DeleteFileW(aside);
        return error;
    }
    moved_.emplace_back(path, aside);
    return 0;
}

bool OverwrittenFiles::WasMovedAside(const std::wstring& path) const
{
    return std::any_of(moved_.begin(), moved_.end(),
                       [&](const auto& entry) { return _wcsicmp(entry.first.c_str(), path.c_str()) == 0; });
}

void OverwrittenFiles::RestoreAll() noexcept
{
    for (auto entry = moved_.rbegin(); entry != moved_.rend(); ++entry)
    {
        try
        {
            PrintLine(std::wstring(OverwrittenFilesText::Restoring) + entry->first + L"'");
            if (MoveFileExW(entry->second.c_str(), entry->first.c_str(), MOVEFILE_REPLACE_EXISTING))
                continue;
            const SystemError error(std::wstring(OverwrittenFilesText::MoveAsideCall), GetLastError());
            PrintLine(OverwrittenFilesText::RestoreFailed);
            PrintLine(error.Description());
            PrintLine(std::wstring(OverwrittenFilesText::KeptAs) + entry->second + L"'");
        }
        catch (...)
        {
            // A rollback reports what it can and goes on.
        }
    }
    moved_.clear();
}

void OverwrittenFiles::Discard() noexcept
{
    for (const auto& [path, aside] : moved_)
    {
        try
        {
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
