// Rollback of a file or folder that cannot be removed at once: the report on the console and the deletion
// queued in "PendingFileRenameOperations" (this test runs in a prefix of its own).
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "core/InstallerState.h"
#include "core/RunJournal.h"
#include "InstallLib/MakeInstallDir.h"
#include "InstallLib/WriteFileFromBuffer.h"
#include "InstallLib/WriteFilesFromLzmaStream.h"
#include "testsupport/ConsoleCapture.h"
#include "testsupport/ImportSeam.h"
#include "testsupport/TempDir.h"
#include "tests/fixtures/lzmaenc/TestContainer.h"

namespace {

using Lines = std::vector<std::wstring>;

std::vector<std::wstring> PendingOperations()
{
    HKEY key;
    std::vector<std::wstring> entries;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0, KEY_READ, &key))
        return entries;
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, &type, nullptr, &size) == ERROR_SUCCESS)
    {
        std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
        RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                         &size);
        data.resize(size / sizeof(wchar_t));
        for (size_t start = 0; start < data.size();)
        {
            const size_t end = data.find(L'\0', start);
            entries.push_back(data.substr(start, end - start));
            if (end == std::wstring::npos)
                break;
            start = end + 1;
        }
    }
    RegCloseKey(key);
    return entries;
}

// A deletion is a source entry followed by an empty target.
bool DeletionIsPending(const std::wstring& path)
{
    const std::vector<std::wstring> entries = PendingOperations();
    for (size_t i = 0; i + 1 < entries.size(); ++i)
        if (entries[i] == L"\\??\\" + path && entries[i + 1].empty())
            return true;
    return false;
}

// Held open without delete sharing, as another program would hold it.
class HeldOpen
{
public:
    explicit HeldOpen(const std::wstring& path)
        : handle_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr))
    {}
    ~HeldOpen() { CloseHandle(handle_); }
    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

void ExpectFourLines(const Lines& lines, const std::wstring& path)
{
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], L"Rollback: removing previously created file '" + path + L"'");
    EXPECT_EQ(lines[1], L"Rollback: removing file failed");
    EXPECT_EQ(lines[2].substr(0, 39), L"DeleteFile() failed: Windows error 32: ");
    EXPECT_EQ(lines[3], L"Rollback: scheduling file deletion on reboot");
}

class RollbackOnRebootTest : public ::testing::Test
{
protected:
    void SetUp() override { InstallerState().interactive = false; }
    testsupport::TempDir dir;
    // The operations under test on their own keep no journal.
    RunJournal noJournal = RunJournal::Unrecorded();
};

} // namespace

TEST_F(RollbackOnRebootTest, WrittenFileHeldOpenIsQueuedForDeletion)
{
    const std::wstring path = dir.Join(L"held.txt");
    testsupport::ConsoleCapture console;
    std::unique_ptr<HeldOpen> held;
    {
        WriteFileFromBuffer operation(noJournal);
        operation.Write(path, "x", 1);
        held = std::make_unique<HeldOpen>(path);
        ASSERT_TRUE(held->IsOpen());
        console.Clear();
    }
    ExpectFourLines(console.Lines(), path);
    EXPECT_TRUE(DeletionIsPending(path));
}

TEST_F(RollbackOnRebootTest, UnpackedFileHeldOpenIsQueuedForDeletion)
{
    CreateDirectoryW(dir.Join(L"TermInfo").c_str(), nullptr);
    const Bytes stream = CompressAlone(TestContainer().Entry("unpacked.exe", "x").Raw());
    const std::wstring path = dir.Join(L"unpacked.exe");
    testsupport::ConsoleCapture console;
    std::unique_ptr<HeldOpen> held;
    {
        WriteFilesFromLzmaStream operation(noJournal);
        operation.ExtractFromMemory(stream.data(), stream.size(), InstallTargets{dir.Path(), {}, {}, {}},
                                    WriteFilesFromLzmaStream::AllGroups);
        held = std::make_unique<HeldOpen>(path);
        ASSERT_TRUE(held->IsOpen());
        console.Clear();
    }
    ExpectFourLines(console.Lines(), path);
    EXPECT_TRUE(DeletionIsPending(path));
}

TEST_F(RollbackOnRebootTest, DirectoryNotEmptyIsQueuedForDeletion)
{
    const std::wstring folder = dir.Join(L"Created");
    testsupport::ConsoleCapture console;
    {
        MakeInstallDir operation(noJournal, folder, nullptr, 4);
        testsupport::WriteFileBytes(folder + L"\\foreign.txt", "not ours");
        console.Clear();
    }
    const Lines lines = console.Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], L"Rollback: removing previously created directory '" + folder + L"'");
    EXPECT_EQ(lines[1], L"Rollback: removing directory failed");
    EXPECT_EQ(lines[2].substr(0, 40), L"RemoveDirectory() failed: Windows error ");
    EXPECT_EQ(lines[3], L"Scheduling removing directory on reboot");
    EXPECT_TRUE(DeletionIsPending(folder));
}

namespace {

decltype(&::MoveFileExW) realMove = nullptr;
// A deletion at restart cannot be recorded, as when the Session Manager key denies the edit.
BOOL WINAPI RestartDeletionDenied(LPCWSTR from, LPCWSTR to, DWORD flags)
{
    if (!to && (flags & MOVEFILE_DELAY_UNTIL_REBOOT))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return realMove(from, to, flags);
}

} // namespace

// A deletion that cannot even be scheduled for the restart is not announced as scheduled and left at that:
// the failure line and its description follow, and nothing is pending.
TEST_F(RollbackOnRebootTest, ASchedulingThatFailsIsReported)
{
    const std::wstring path = dir.Join(L"unschedulable.txt");
    testsupport::ConsoleCapture console;
    std::unique_ptr<HeldOpen> held;
    {
        testsupport::ImportHook<decltype(&::MoveFileExW)> hook("MoveFileExW", &RestartDeletionDenied);
        realMove = hook.Original();
        WriteFileFromBuffer operation(noJournal);
        operation.Write(path, "x", 1);
        held = std::make_unique<HeldOpen>(path);
        ASSERT_TRUE(held->IsOpen());
        console.Clear();
    }
    const Lines lines = console.Lines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[3], L"Rollback: scheduling file deletion on reboot");
    EXPECT_EQ(lines[4], L"Rollback: scheduling deletion on reboot failed");
    EXPECT_NE(lines[5].find(path), std::wstring::npos) << lines[5].c_str();
    EXPECT_FALSE(DeletionIsPending(path));
}
