/*
 * Creates a directory after building another MakeInstallDir for a missing parent. This recursion
 * climbs until it meets an existing directory, a root or the NoParents flag, so directories appear
 * from the top down and each object owns the one above it. Only an object that created its
 * directory sets done. On rollback the destructor body removes that directory first and the parent
 * member is destroyed afterwards, so a child is tried before its parent.
 */
#include "InstallLib/MakeInstallDir.h"
#include "core/RunJournal.h"
#include "InstallLib/RemoveCreatedFile.h"

#include "foundation/CallNames.h"
#include "foundation/Console.h"
#include "foundation/WException.h"
#include "winsys/DeleteOnReboot.h"
#include "core/ExitCodes.h"
#include "core/FailurePolicy.h"
#include "core/UninstallCommands.h"

namespace {
// The text before the last backslash, trailing backslashes ignored; the path itself when it has none.
std::wstring_view ParentOf(std::wstring_view path)
{
    // "C:\App\Data\" gives "C:\App", and that gives "C:", which IsDrive recognises as a root.
    // "\\server\share" gives "\\server", which IsServerName recognises.
    std::wstring_view trimmed = path;
    while (!trimmed.empty() && trimmed.back() == L'\\')
        trimmed.remove_suffix(1);
    const size_t slash = trimmed.rfind(L'\\');
    return slash == std::wstring_view::npos ? path : trimmed.substr(0, slash);
}

bool IsDrive(std::wstring_view path)
{
    return path.size() == 2 && path[1] == L':';
}

bool IsServerName(std::wstring_view path)
{
    // The search starts behind the two leading backslashes, so "\\server" matches and
    // "\\server\share" does not.
    return path.size() >= 2 && path.substr(0, 2) == L"\\\\" && path.find(L'\\', 2) == std::wstring_view::npos;
}

bool IsDirectory(DWORD attributes)
{
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
} // namespace

MakeInstallDir::MakeInstallDir(RunJournal& journal, std::wstring_view dirPath, SECURITY_ATTRIBUTES* securityAttributes,
                               DWORD flags)
    : path(dirPath)
{
    PrintLine(std::wstring(MakeInstallDirText::Creating) + path + L"'");

    const std::wstring_view parentPath = ParentOf(path);
    // ParentOf returns the path itself when there is no backslash to cut at, as for "Data" or
    // "C:\"; without that comparison the object could go on constructing a parent for the same
    // path.
    const bool parentIsRoot =
        parentPath.empty() || parentPath == path || IsDrive(parentPath) || IsServerName(parentPath);
    if (!parentIsRoot && !IsDirectory(GetFileAttributesW(std::wstring(parentPath).c_str())) && (flags & NoParents) == 0)
    {
        // The flags are passed on unchanged, so with SecurityOnlyHere the levels further up get no
        // attributes either.
        SECURITY_ATTRIBUTES* parentSecurity = (flags & SecurityOnlyHere) ? nullptr : securityAttributes;
        parent = std::make_unique<MakeInstallDir>(journal, parentPath, parentSecurity, flags);
    }

    const std::wstring boxStart =
        std::wstring(MakeInstallDirText::Creating) + path + std::wstring(MakeInstallDirText::BoxFailed);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
    {
        // An existing directory passes with done still false, so neither a rollback nor an
        // uninstall command of this object removes it.
        if (!IsDirectory(attributes))
            FailInstallation(ExitCode::TargetDirIsFile, MakeInstallDirText::FailedTitle,
                             boxStart + std::wstring(MakeInstallDirText::NotADirectory),
                             MakeInstallDirText::NotADirectory);
    }
    else
    {
        // Recorded before the creation, so a run that dies right after it still has the entry.
        journal.Record(ExitCode::TargetDirNotCreated, UninstallCommand::DelDir, path);
        if (!CreateDirectoryW(path.c_str(), securityAttributes))
        {
            const SystemError error(CreateDirectoryCall, GetLastError());
            FailInstallation(ExitCode::TargetDirNotCreated, MakeInstallDirText::FailedTitle,
                             boxStart + std::wstring(error.Description()),
                             std::wstring(MakeInstallDirText::CreatingConsole) + std::wstring(error.Description()));
        }
        done = true;
        AppendUninstallCommand(UninstallCommand::DelDir, path);
    }
    // Reached for an existing directory too, since a deletion pending from earlier could remove it
    // at the next reboot.
    Ravix::CancelDeleteOnReboot(path);
}

MakeInstallDir::~MakeInstallDir()
{
    if (!RollbackDue(done))
        return;
    try
    {
        PrintLine(std::wstring(MakeInstallDirText::RollbackRemoving) + path + L"'");
        if (RemoveDirectoryW(path.c_str()))
            return;
        // Captures the error before PrintLine can change it. RemoveDirectoryW removes only empty
        // directories, so files left inside also lead here.
        const SystemError error(RemoveDirectoryCall, GetLastError());
        PrintLine(MakeInstallDirText::RollbackFailed);
        PrintLine(error.Description());
        PrintLine(MakeInstallDirText::RollbackScheduling);
        ScheduleRollbackDeletion(path);
    }
    catch (...)
    {
        // A rollback reports what it can and goes on.
    }
}

void MakeInstallDir::Commit()
{
    OperationWithRollback::Commit();
    // Without this the parents would stay uncommitted and try to remove their directories when
    // destroyed.
    if (parent)
        parent->Commit();
}
