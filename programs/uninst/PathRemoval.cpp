/*
 * Removes single files and empty folders, and remembers what had to be left for the next restart.
 * RemoveFolder decides between scheduling and keeping a folder by the paths that Schedule recorded
 * in scheduled_, so the contents of a folder must be handled before the folder itself, with the
 * same PathRemoval object. Both removals check the form of the path and the links above it before
 * they change anything. Once failed_ is set, it stays set.
 */
#include "programs/uninst/PathRemoval.h"

#include <cwctype>
#include <memory>

#include "foundation/Console.h"
#include "foundation/WindowsErrorText.h"
#include "winsys/DeleteOnReboot.h"
#include "winsys/FolderEntries.h"
#include "winsys/LinkRemoval.h"
#include "winsys/Path.h"

using namespace PathRemovalText;

namespace {

bool IsAbsent(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

void PrintFailure(const std::wstring& path, DWORD error)
{
    PrintLine(std::wstring(NotRemoved) + path + L"': " + WindowsErrorText(error));
}

} // namespace

// The form in which paths are compared: "C:\App\" and "c:\app" both become "C:\APP".
std::wstring PathRemoval::Key(const std::wstring& path)
{
    std::wstring key = path;
    for (wchar_t& c : key)
        c = static_cast<wchar_t>(std::towupper(c));
    while (!key.empty() && key.back() == L'\\')
        key.pop_back();
    return key;
}

RemovalOutcome PathRemoval::Schedule(const std::wstring& path)
{
    PrintLine(std::wstring(Scheduling) + path + std::wstring(Close));
    if (!Ravix::ScheduleDeleteOnReboot(path))
    {
        failed_ = true;
        return RemovalOutcome::Failed;
    }
    // Recorded only once the scheduling has succeeded; otherwise a folder could be scheduled
    // although a file in it will stay.
    scheduled_.insert(Key(path));
    return RemovalOutcome::Scheduled;
}

RemovalOutcome PathRemoval::Refuse(const std::wstring& path, std::wstring_view reason)
{
    PrintLine(std::wstring(NotRemoved) + path + std::wstring(reason));
    failed_ = true;
    return RemovalOutcome::Failed;
}

std::wstring PathRemoval::LinkAbove(const std::wstring& path) const
{
    const std::wstring root = Key(installDir_);
    // The added backslash keeps "C:\Apps\x" from counting as below "C:\App".
    const bool below = !root.empty() && Key(path).rfind(root + L"\\", 0) == 0;
    for (size_t end = path.find_last_of(L'\\'); end != std::wstring::npos && end > 0;
         end = path.find_last_of(L'\\', end - 1))
    {
        const std::wstring folder = path.substr(0, end);
        if (IsRootPath(folder + L"\\"))
            break;
        if (IsLink(folder))
            return folder;
        // With installDir "C:\App", the path "C:\App\bin\x.dll" has "C:\App\bin" and then "C:\App"
        // tested. For a path outside installDir the climb ends after the nearest folder.
        if (!below || Key(folder).size() <= root.size())
            break;
    }
    return {};
}

RemovalOutcome PathRemoval::SkipBehind(const std::wstring& link)
{
    if (linksNamed_.insert(Key(link)).second)
        PrintLine(std::wstring(SkippingLink) + link + std::wstring(SkippingLinkEnd));
    return RemovalOutcome::Kept;
}

RemovalOutcome PathRemoval::RemoveFile(const std::wstring& path)
{
    if (!IsFullyQualifiedPath(path))
        return Refuse(path, NotAFullPath);
    if (const std::wstring link = LinkAbove(path); !link.empty())
        return SkipBehind(link);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // Other errors do not end the attempt: the deletion is still tried and reports its own error.
    if (attributes == INVALID_FILE_ATTRIBUTES && IsAbsent(GetLastError()))
        return RemovalOutcome::Absent;
    PrintLine(std::wstring(DeletingFile) + path + std::wstring(Close));
    // DeleteFileW refuses a file that has the read-only attribute.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (DeleteFileW(path.c_str()))
        return RemovalOutcome::Removed;
    const DWORD error = GetLastError();
    // The file may have gone since its attributes were read.
    if (IsAbsent(error))
        return RemovalOutcome::Absent;
    PrintFailure(path, error);
    return Schedule(path);
}

bool PathRemoval::HoldsOnlyScheduledEntries(const std::wstring& folder) const
{
    Ravix::FolderEntries entries(folder);
    // A folder that cannot be listed counts as holding something else, so it is kept and not
    // scheduled.
    if (!entries.Opened())
        return false;
    for (Ravix::FolderEntry entry; entries.Next(entry);)
        if (scheduled_.count(Key(entry.path)) == 0)
            return false;
    return true;
}

RemovalOutcome PathRemoval::RemoveFolder(const std::wstring& path)
{
    if (!IsFullyQualifiedPath(path))
        return Refuse(path, NotAFullPath);
    if (IsRootPath(path))
        return Refuse(path, IsARoot);
    if (const std::wstring link = LinkAbove(path); !link.empty())
        return SkipBehind(link);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return RemovalOutcome::Absent;
    PrintLine(std::wstring(RemovingFolder) + path + std::wstring(Close));
    // Links are dealt with before the ordinary removal, so that one that resists never reaches the
    // check below, which would list the entries of its target.
    if (IsLinkAttributes(attributes))
    {
        if (RemoveLinkOrNameIt(path, attributes))
            return RemovalOutcome::Removed;
        failed_ = true;
        return RemovalOutcome::Failed;
    }
    if (RemoveDirectoryW(path.c_str()))
        return RemovalOutcome::Removed;
    const DWORD error = GetLastError();
    if (IsAbsent(error))
        return RemovalOutcome::Absent;
    // A folder left with just a scheduled "a.dll" is scheduled too; with an unscheduled
    // "notes.txt" beside it, it is kept, which does not count as a failure.
    if (!HoldsOnlyScheduledEntries(path))
    {
        PrintLine(std::wstring(KeepingFolder) + path + std::wstring(KeepingReason));
        return RemovalOutcome::Kept;
    }
    PrintFailure(path, error);
    return Schedule(path);
}
