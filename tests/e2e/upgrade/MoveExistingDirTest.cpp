// -renameExistingDir, unattended: the move, the retargeting of pending file operations in the real value,
// and a move that fails because a file in the old directory is held open.
#include <gtest/gtest.h>

#include <algorithm>

#include "UpgradeSupport.h"

namespace {

// The entry registers the site at the old directory as version 6.31, and both the directory and
// the pending operations are real machine state. After the run the test reads the file system and
// the pending value again, so it checks what happened as well as what was printed.
TEST(MoveExistingDir, MovesTheDirectoryAndRetargetsPendingOperations)
{
    const std::wstring site = L"Tandrel SSH Server - Moved";
    const std::wstring oldDir = L"C:\\TnOld\\" + site;
    const std::wstring newDir = L"C:\\TnNew\\" + site;
    CreateDirectories(oldDir);
    CreateDirectories(L"C:\\TnNew");
    WriteEntry({site, L"6.31", oldDir, L"", L""});
    const std::wstring pendingFile = oldDir + L"\\stale.log";
    HANDLE file = CreateFileW(pendingFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The handle must be closed before the run, because an open file inside a directory keeps
    // Windows from renaming that directory.
    CloseHandle(file);
    // Without a destination this records a deletion for the next restart. The file itself stays
    // until then, so it is still there to be moved along with its directory.
    ASSERT_TRUE(MoveFileExW(pendingFile.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    // This adds a rename whose source and destination both lie in the old directory, so both
    // halves of the pair need the new path. The test creates neither file, because only the
    // recorded names matter.
    ASSERT_TRUE(MoveFileExW((oldDir + L"\\a.tmp").c_str(), (oldDir + L"\\b.tmp").c_str(), MOVEFILE_DELAY_UNTIL_REBOOT));

    const InstallerRun run =
        RunInstaller(L"\"-installDir=" + newDir + L"\" \"-renameExistingDir=" + oldDir + L"\" -acceptEULA");
    // A fresh installation into the moved folder: only the restart recommendation.
    EXPECT_EQ(run.exitCode, 16u) << run.Text();
    const Lines lines = run.From(L"Moving installation directory from: ");
    ASSERT_GE(lines.size(), 2u) << run.Text();
    // Only the first two lines are compared, since the output of the installation follows them.
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 2),
              (Lines{L"Moving installation directory from: " + oldDir, L"To: " + newDir + L". "}));
    EXPECT_EQ(run.Text().find(L"Error modifying 'PendingFileRenameOperations'"), std::wstring::npos) << run.Text();
    EXPECT_EQ(GetFileAttributesW(oldDir.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesW((newDir + L"\\stale.log").c_str()), INVALID_FILE_ATTRIBUTES);

    const std::vector<std::wstring> pending = testsupport::PendingFileRenameOperations();
    // Windows paths ignore case, so the elements are compared without it.
    const auto has = [&](const std::wstring& element) {
        return std::any_of(pending.begin(), pending.end(),
                           [&](const std::wstring& e) { return _wcsicmp(e.c_str(), element.c_str()) == 0; });
    };
    EXPECT_TRUE(has(L"\\??\\" + newDir + L"\\stale.log"));
    EXPECT_TRUE(has(L"\\??\\" + newDir + L"\\a.tmp"));
    // A leading ! on a destination marks a rename that may replace an existing file; either form
    // is accepted here, as the test is about the path.
    EXPECT_TRUE(has(L"!\\??\\" + newDir + L"\\b.tmp") || has(L"\\??\\" + newDir + L"\\b.tmp"));
    for (const std::wstring& element : pending)
        EXPECT_EQ(element.find(oldDir), std::wstring::npos) << std::string(element.begin(), element.end());
    DeleteEntry(site);
}

// A directory cannot be renamed while a handle that does not share deletion is open on it. The run
// therefore has to report the failed move, end with 116 and leave both paths as they were.
TEST(MoveExistingDir, AFileHeldOpenInTheOldDirectoryStopsTheRunWith116)
{
    const std::wstring site = L"Tandrel SSH Server - Held";
    const std::wstring oldDir = L"C:\\TnOld\\" + site;
    const std::wstring newDir = L"C:\\TnNew\\" + site;
    CreateDirectories(oldDir);
    CreateDirectories(L"C:\\TnNew");
    WriteEntry({site, L"6.31", oldDir, L"", L""});
    // The old directory itself held open without delete sharing.
    HANDLE held = CreateFileW(oldDir.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const InstallerRun run =
        RunInstaller(L"\"-installDir=" + newDir + L"\" \"-renameExistingDir=" + oldDir + L"\" -acceptEULA");
    // The handle is released before the first check, so that a failing ASSERT, which leaves the
    // test at once, cannot keep the directory locked.
    CloseHandle(held);

    EXPECT_EQ(run.exitCode, 116u) << run.Text();
    const Lines lines = run.From(L"Moving installation directory from: ");
    ASSERT_EQ(lines.size(), 7u) << run.Text();
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 3),
              (Lines{L"Moving installation directory from: " + oldDir, L"To: " + newDir + L". ",
                     L"Unable to rename SSH Server installation directory: "}));
    // Only the beginning is compared; the error number and its message come from Windows.
    EXPECT_EQ(lines[3].rfind(L"MoveFileEx() failed: Windows error ", 0), 0u) << lines[3];
    EXPECT_EQ(Lines(lines.begin() + 4, lines.end()),
              (Lines{L"If the problem persists, system restart may be required.", L"Aborting...", L""}));
    EXPECT_NE(GetFileAttributesW(oldDir.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(newDir.c_str()), INVALID_FILE_ATTRIBUTES);
    DeleteEntry(site);
}

} // namespace
