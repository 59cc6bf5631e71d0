// The uninstaller's removal of files and folders never resolves a drive-relative path, never touches a root
// and never schedules a folder that still holds something at restart.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "winsys/DeleteOnReboot.h"
#include "programs/uninst/PathRemoval.h"
#include "testsupport/ConsoleCapture.h"
#include "testsupport/ImportSeam.h"
#include "testsupport/MachineRead.h"
#include "testsupport/SeamFolderLink.h"
#include "testsupport/TempDir.h"
#include "testsupport/UnixLink.h"

namespace {

// The scheduled deletions that name a path below folder.
size_t PendingBelow(const std::wstring& folder)
{
    const std::vector<std::wstring> pending = testsupport::PendingFileRenameOperations();
    return std::count_if(pending.begin(), pending.end(), [&](const std::wstring& item) {
        return !item.empty() &&
               _wcsnicmp(item.c_str() + (item.rfind(L"\\??\\", 0) == 0 ? 4 : 0), folder.c_str(), folder.size()) == 0;
    });
}

// Restores the current folder on the way out.
class CurrentFolder
{
public:
    explicit CurrentFolder(const std::wstring& folder)
    {
        GetCurrentDirectoryW(MAX_PATH, saved_);
        SetCurrentDirectoryW(folder.c_str());
    }
    ~CurrentFolder() { SetCurrentDirectoryW(saved_); }

private:
    wchar_t saved_[MAX_PATH] = {};
};

TEST(PathRemoval, DriveRelativePathsAndRootsAreNeverResolved)
{
    testsupport::TempDir dir;
    const std::wstring current = dir.Join(L"current");
    CreateDirectoryW(current.c_str(), nullptr);
    testsupport::WriteFileBytes(dir.Join(L"current\\file.txt"), "kept");
    const CurrentFolder inCurrent(current);
    testsupport::ConsoleCapture console;
    PathRemoval removal;
    for (const wchar_t* folder :
         {L"C:", L"c:current", L"current", L"\\current", L"C:\\", L"C:\\\\", L"\\\\server\\share"})
        EXPECT_EQ(removal.RemoveFolder(folder), RemovalOutcome::Failed) << folder;
    for (const wchar_t* file : {L"C:file.txt", L"file.txt", L"..\\current\\file.txt"})
        EXPECT_EQ(removal.RemoveFile(file), RemovalOutcome::Failed) << file;
    EXPECT_TRUE(removal.AnythingFailed());
    EXPECT_FALSE(removal.AnythingScheduled());
    EXPECT_EQ(testsupport::ContentOf(dir.Join(L"current\\file.txt")), "kept");
    EXPECT_EQ(PendingBelow(dir.Path()), 0u);
    const std::vector<std::wstring> lines = console.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), L"Cannot remove 'C:': not a full path");
    EXPECT_NE(std::find(lines.begin(), lines.end(), L"Cannot remove 'C:\\': the root of a drive or share"),
              lines.end());
}

DWORD removeDirectoryError = 0;
BOOL WINAPI FailingRemoveDirectory(LPCWSTR)
{
    SetLastError(removeDirectoryError);
    return FALSE;
}

// A folder whose removal fails for another reason than "not empty" (a sharing violation) is kept when it
// still holds something; only an empty one is scheduled.
TEST(PathRemoval, AFolderThatStillHoldsSomethingIsNeverScheduled)
{
    testsupport::TempDir dir;
    const std::wstring full = dir.Join(L"full");
    const std::wstring empty = dir.Join(L"empty");
    CreateDirectoryW(full.c_str(), nullptr);
    CreateDirectoryW(empty.c_str(), nullptr);
    testsupport::WriteFileBytes(full + L"\\foreign.txt", "not the installation's");
    testsupport::ConsoleCapture console;
    PathRemoval removal;
    for (DWORD error : {DWORD(ERROR_SHARING_VIOLATION), DWORD(ERROR_ACCESS_DENIED), DWORD(ERROR_DIR_NOT_EMPTY)})
    {
        removeDirectoryError = error;
        testsupport::ImportHook<decltype(&::RemoveDirectoryW)> hook("RemoveDirectoryW", &FailingRemoveDirectory);
        EXPECT_EQ(removal.RemoveFolder(full), RemovalOutcome::Kept) << error;
    }
    EXPECT_FALSE(removal.AnythingScheduled());
    EXPECT_EQ(PendingBelow(full), 0u);
    {
        removeDirectoryError = ERROR_SHARING_VIOLATION;
        testsupport::ImportHook<decltype(&::RemoveDirectoryW)> hook("RemoveDirectoryW", &FailingRemoveDirectory);
        EXPECT_EQ(removal.RemoveFolder(empty), RemovalOutcome::Scheduled);
    }
    EXPECT_EQ(PendingBelow(empty), 1u);
    Ravix::CancelDeleteOnReboot(empty); // the prefix is shared
    RemoveDirectoryW(empty.c_str());
    EXPECT_EQ(removal.RemoveFolder(full), RemovalOutcome::Kept);
    EXPECT_EQ(testsupport::ContentOf(full + L"\\foreign.txt"), "not the installation's");
}

// A site whose TermInfo or Config folder, or the installation folder itself, a user made a link to his own
// folder, which holds files of the same names.
TEST(PathRemoval, NothingBehindALinkIsDeletedAndTheLinkIsNamed)
{
    struct LinkCase
    {
        const wchar_t* linked; // below the site folder; empty: the site folder itself
    } const cases[] = {{L"TermInfo"}, {L"Config"}, {L""}};
    for (const LinkCase& row : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.linked)));
        testsupport::TempDir dir;
        const std::wstring outside = dir.Join(L"outside");
        CreateDirectoryW(outside.c_str(), nullptr);
        for (const wchar_t* name : {L"xterm", L"vt100", L"TnSshServer-HostKeys.wst"})
            testsupport::WriteFileBytes(outside + L"\\" + name, "the user's");
        const std::wstring site = dir.Join(L"site");
        const std::wstring linkPath = *row.linked ? site + L"\\" + row.linked : site;
        if (*row.linked)
            CreateDirectoryW(site.c_str(), nullptr);
        const testsupport::ScopedUnixLink link(outside, linkPath);
        ASSERT_TRUE(link.Made());
        ASSERT_EQ(GetFileAttributesW(linkPath.c_str()), DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));

        testsupport::ConsoleCapture console;
        PathRemoval removal(site);
        for (const wchar_t* name : {L"xterm", L"vt100", L"TnSshServer-HostKeys.wst"})
            EXPECT_EQ(removal.RemoveFile(linkPath + L"\\" + name), RemovalOutcome::Kept) << name;
        // Wine cannot remove the link itself: it is left, named, and counts as not removed.
        EXPECT_EQ(removal.RemoveFolder(linkPath), RemovalOutcome::Failed);
        for (const wchar_t* name : {L"xterm", L"vt100", L"TnSshServer-HostKeys.wst"})
            EXPECT_EQ(testsupport::ContentOf(outside + L"\\" + name), "the user's") << name;
        EXPECT_FALSE(removal.AnythingScheduled());
        EXPECT_EQ(PendingBelow(dir.Path()), 0u);
        EXPECT_EQ(console.Lines(),
                  (std::vector<std::wstring>{L"Skipping link '" + linkPath + L"': nothing behind it is deleted",
                                             L"Removing folder '" + linkPath + L"'",
                                             L"Not following link '" + linkPath +
                                                 L"': it cannot be removed and is left in place"}));
        EXPECT_TRUE(removal.AnythingFailed());
    }
}

// Windows removes a link itself: through the seam the folder is a link, and its removal succeeds.
TEST(PathRemoval, ALinkIsRemovedItselfWhereTheSystemCan)
{
    testsupport::TempDir dir;
    const std::wstring site = dir.Join(L"site");
    const std::wstring seamLink = site + L"\\TermInfo";
    CreateDirectoryW(site.c_str(), nullptr);
    CreateDirectoryW(seamLink.c_str(), nullptr);
    testsupport::WriteFileBytes(seamLink + L"\\xterm", "behind the link");
    testsupport::ConsoleCapture console;
    PathRemoval removal(site);
    bool linkRemoved = false;
    {
        const testsupport::SeamFolderLink link(seamLink);
        EXPECT_EQ(removal.RemoveFile(seamLink + L"\\xterm"), RemovalOutcome::Kept);
        EXPECT_EQ(removal.RemoveFolder(seamLink), RemovalOutcome::Removed);
        linkRemoved = link.Removed();
    }
    EXPECT_TRUE(linkRemoved);
    EXPECT_EQ(testsupport::ContentOf(seamLink + L"\\xterm"), "behind the link");
    EXPECT_FALSE(removal.AnythingFailed());
    EXPECT_FALSE(removal.AnythingScheduled());
    EXPECT_EQ(console.Lines(),
              (std::vector<std::wstring>{L"Skipping link '" + seamLink + L"': nothing behind it is deleted",
                                         L"Removing folder '" + seamLink + L"'"}));
}

} // namespace
