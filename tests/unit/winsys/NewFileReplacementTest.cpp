/*
 * Checks that a file's content is replaced by putting a new file in its place, not by writing into
 * the old one. Hard links, a target held open and a failing write show the difference. After each
 * failure the old bytes must still be there and the folder must hold no left-over new file.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>

#include "foundation/WException.h"
#include "winsys/NewFileReplacement.h"
#include "testsupport/ImportSeam.h"
#include "testsupport/MachineRead.h"
#include "testsupport/TempDir.h"

using testsupport::ContentOf;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

// A set, so that the order in which the folder is listed plays no part in the comparison.
std::set<std::wstring> Names(const TempDir& dir)
{
    const std::vector<std::wstring> names = testsupport::NamesIn(dir.Path());
    return std::set<std::wstring>(names.begin(), names.end());
}

// Fails as a full disk does: nothing written, and the error code set for the caller to report.
BOOL WINAPI DiskFullWrite(HANDLE, LPCVOID, DWORD, LPDWORD written, LPOVERLAPPED)
{
    *written = 0;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

TEST(NewFileReplacement, AnotherNameOfTheOldFileKeepsTheOldBytes)
{
    TempDir dir;
    TempDir elsewhere;
    const std::wstring keys = dir.Join(L"TnSshServer-HostKeys.wst");
    const std::wstring link = elsewhere.Join(L"kept-link");
    WriteFileBytes(keys, "planted by a user");
    // Both names now lead to the same file. Writing in place would change the bytes under either
    // name; a new file under the first name leaves the second with the old one.
    ASSERT_TRUE(CreateHardLinkW(link.c_str(), keys.c_str(), nullptr));

    ReplaceWithNewFile(keys, "private key");
    EXPECT_EQ(ContentOf(keys), "private key");
    EXPECT_EQ(ContentOf(link), "planted by a user");
    // Nothing but the file is left in its folder.
    EXPECT_EQ(Names(dir), std::set<std::wstring>{L"TnSshServer-HostKeys.wst"});
    // A file that did not exist is made.
    ReplaceWithNewFile(dir.Join(L"new.wst"), "");
    // Checked apart from the content, since an empty file must still be made.
    EXPECT_NE(GetFileAttributesW(dir.Join(L"new.wst").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(ContentOf(dir.Join(L"new.wst")), "");
}

TEST(NewFileReplacement, AFailedStepLeavesTheOldFileAndNoNewOne)
{
    TempDir dir;
    const std::wstring settings = dir.Join(L"TnSshServer-Settings.wst");
    WriteFileBytes(settings, "old");
    {
        // Held open without sharing by another program: it cannot be replaced.
        const HANDLE held = CreateFileW(settings.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        try
        {
            ReplaceWithNewFile(settings, "new");
            ADD_FAILURE() << "replaced";
        }
        catch (const SystemError& error)
        {
            // The new file is already written when the move onto the held target fails, so there
            // is one to clean up.
            EXPECT_EQ(error.CallName(), L"MoveFileEx()");
        }
        // Closed before the content is read, because the handle shares nothing and would keep any
        // reader out.
        CloseHandle(held);
    }
    EXPECT_EQ(ContentOf(settings), "old");
    EXPECT_EQ(Names(dir), std::set<std::wstring>{L"TnSshServer-Settings.wst"});

    // A write that fails (the disk full) removes the new file again.
    testsupport::ImportHook<decltype(&::WriteFile)> full("WriteFile", &DiskFullWrite);
    // The hook is set up only now, so the first half of the test wrote with the real WriteFile.
    try
    {
        ReplaceWithNewFile(settings, "new");
        ADD_FAILURE() << "written";
    }
    catch (const SystemError& error)
    {
        EXPECT_EQ(error.CallName(), L"WriteFile()");
        EXPECT_EQ(error.Code(), DWORD(ERROR_DISK_FULL));
    }
    EXPECT_EQ(ContentOf(settings), "old");
    EXPECT_EQ(Names(dir), std::set<std::wstring>{L"TnSshServer-Settings.wst"});
}

} // namespace
