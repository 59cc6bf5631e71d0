// Directories with their missing parents: creation order, commands, rollback, and the roots never touched.
#include "OperationsFixture.h"

#include <memory>

#include "InstallLib/MakeInstallDir.h"
#include "testsupport/ConsoleCapture.h"
#include "testsupport/ImportSeam.h"

namespace {

// Pretends every path below a fake root is missing and every CreateDirectoryW succeeds; records the calls.
struct CreatedCall
{
    std::wstring path;
    // Kept as a pointer so that a test can tell whether the caller's own structure was passed on.
    SECURITY_ATTRIBUTES* security;
};
std::vector<CreatedCall> createCalls;
// Compared as a whole string, so it must be spelled exactly as the operation passes it. Empty
// refuses no ordinary path.
std::wstring failCreating;
// Filled in by Recording. The hooks send paths outside the fake roots through these two pointers,
// so they must be set before such a path arrives.
decltype(&::GetFileAttributesW) realGetFileAttributes = nullptr;
decltype(&::CreateDirectoryW) realCreateDirectory = nullptr;

// Searching from position 0 tests for a prefix: drive Q: or the two backslashes of a network path.
bool IsFake(const std::wstring& path)
{
    return path.rfind(L"Q:", 0) == 0 || path.rfind(L"\\\\", 0) == 0;
}

// A fake path is reported missing even after its creation was recorded, so the operation always
// walks up to the root.
DWORD WINAPI FakeGetFileAttributes(LPCWSTR path)
{
    if (IsFake(path))
    {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    return realGetFileAttributes(path);
}
// Records first, so a refused path is listed as well. Paths outside the fake roots are really
// created.
BOOL WINAPI RecordingCreateDirectory(LPCWSTR path, LPSECURITY_ATTRIBUTES security)
{
    createCalls.push_back({path, security});
    if (path == failCreating)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return IsFake(path) ? TRUE : realCreateDirectory(path, security);
}

// Hooks both functions for as long as it lives. Declare it before the operation, so that the
// operation is destroyed while the hooks are still in place.
class Recording
{
public:
    // The two hooks are members and are in place before this body runs, which is why their
    // originals can be read here. The globals are cleared because tests build one Recording for
    // each case of a loop.
    Recording()
    {
        createCalls.clear();
        failCreating.clear();
        realGetFileAttributes = attributes_.Original();
        realCreateDirectory = create_.Original();
    }

private:
    testsupport::ImportHook<decltype(&::GetFileAttributesW)> attributes_{"GetFileAttributesW", &FakeGetFileAttributes};
    testsupport::ImportHook<decltype(&::CreateDirectoryW)> create_{"CreateDirectoryW", &RecordingCreateDirectory};
};

std::vector<std::wstring> CreatedPaths()
{
    std::vector<std::wstring> paths;
    for (const CreatedCall& call : createCalls)
        paths.push_back(call.path);
    return paths;
}

bool IsDirectory(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so the directory bit alone would accept a missing
    // path.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

// One exists beforehand, so only Two and Three are created, recorded and rolled back. The commands
// list the parent first, in order of creation, while the messages start with the innermost
// directory, because each one is announced before its parent is dealt with.
TEST_F(OperationsTest, MissingParentsAreCreatedOutermostFirstAndRemovedInnermostFirst)
{
    const std::wstring one = dir.Join(L"One"), two = one + L"\\Two", three = two + L"\\Three";
    CreateDirectoryW(one.c_str(), nullptr);
    testsupport::ConsoleCapture console;
    {
        MakeInstallDir operation(noJournal, three, nullptr, MakeInstallDir::SecurityOnlyHere);
        EXPECT_TRUE(IsDirectory(three));
        EXPECT_EQ(Commands(), L" \"-delDir=" + two + L"\" \"-delDir=" + three + L"\"");
        EXPECT_EQ(console.Lines(),
                  (Lines{L"Creating directory '" + three + L"'", L"Creating directory '" + two + L"'"}));
        // Leaves only the rollback messages for the check after the block, where the operation is
        // destroyed without a commit.
        console.Clear();
    }
    EXPECT_EQ(console.Lines(), (Lines{L"Rollback: removing previously created directory '" + three + L"'",
                                      L"Rollback: removing previously created directory '" + two + L"'"}));
    EXPECT_FALSE(Exists(two));
    EXPECT_TRUE(IsDirectory(one));
}

TEST_F(OperationsTest, CommitKeepsTheDirectoryAndItsParents)
{
    const std::wstring two = dir.Join(L"One\\Two");
    {
        MakeInstallDir operation(noJournal, two, nullptr, 0);
        operation.Commit();
        // A second commit must change nothing.
        operation.Commit();
    }
    EXPECT_TRUE(IsDirectory(two));
}

TEST_F(OperationsTest, NoRollbackKeepsTheDirectories)
{
    // The operation is not committed, so this setting alone keeps its destruction from removing
    // the directories and from printing.
    InstallerState().noRollback = true;
    const std::wstring two = dir.Join(L"One\\Two");
    testsupport::ConsoleCapture console;
    {
        MakeInstallDir operation(noJournal, two, nullptr, 0);
        console.Clear();
    }
    EXPECT_TRUE(console.Lines().empty());
    EXPECT_TRUE(IsDirectory(two));
}

TEST_F(OperationsTest, ExistingDirectoryIsAnnouncedButNeitherRecordedNorRemoved)
{
    testsupport::ConsoleCapture console;
    {
        MakeInstallDir operation(noJournal, dir.Path(), nullptr, 4);
    }
    EXPECT_EQ(console.Lines(), (Lines{L"Creating directory '" + dir.Path() + L"'"}));
    // A directory that was there before gets no delete command, since undoing the installation
    // must not remove it.
    EXPECT_EQ(Commands(), L"");
    EXPECT_TRUE(IsDirectory(dir.Path()));
}

// The parent is found as One, so the backslash at the end does not make One\Two count as a
// directory of its own. The command repeats the path as it was given.
TEST_F(OperationsTest, TrailingBackslashIsKeptInThePath)
{
    const std::wstring path = dir.Join(L"One\\Two\\");
    {
        MakeInstallDir operation(noJournal, path, nullptr, 0);
        EXPECT_EQ(Commands(), L" \"-delDir=" + dir.Join(L"One") + L"\" \"-delDir=" + path + L"\"");
    }
    EXPECT_FALSE(Exists(dir.Join(L"One")));
}

TEST_F(OperationsTest, PathThatIsAFileEndsTheRunWith101)
{
    const std::wstring file = dir.Join(L"file");
    testsupport::WriteFileBytes(file, "x");
    // The file is once the directory asked for and once its parent; both must end in the same way.
    for (const std::wstring& path : {file, file + L"\\below"})
    {
        SCOPED_TRACE(std::string(path.begin(), path.end()));
        testsupport::ConsoleCapture console;
        EXPECT_EQ(ExitCodeOf([&] { MakeInstallDir operation(noJournal, path, nullptr, 0); }), 101u);
        const Lines lines = console.Lines();
        EXPECT_NE(
            std::find(lines.begin(), lines.end(), L"ERROR: The specified path already exists and is not a directory."),
            lines.end());
    }
}

// The 6 includes flag 2, so Missing is left out and CreateDirectoryW itself fails with Windows
// error 3, path not found.
TEST_F(OperationsTest, WithFlag2AMissingParentIsNotCreated)
{
    const std::wstring path = dir.Join(L"Missing\\Dir");
    testsupport::ConsoleCapture console;
    EXPECT_EQ(ExitCodeOf([&] { MakeInstallDir operation(noJournal, path, nullptr, 6); }), 102u);
    EXPECT_FALSE(Exists(dir.Join(L"Missing")));
    const Lines lines = console.Lines();
    const std::wstring expected = L"ERROR: Creating directory failed: CreateDirectory() failed: Windows error 3";
    ASSERT_GE(lines.size(), 2u);
    // Only the beginning is compared, as the rest of the line is not fixed by this test.
    EXPECT_EQ(lines[1].substr(0, expected.size()), expected);
}

// One is really created, because the hook passes ordinary paths on, and only Two is refused. The
// failure has to take One away again.
TEST_F(OperationsTest, FailureRemovesTheParentsAlreadyCreated)
{
    const std::wstring one = dir.Join(L"One"), two = one + L"\\Two";
    Recording recording;
    failCreating = two;
    EXPECT_EQ(ExitCodeOf([&] { MakeInstallDir operation(noJournal, two, nullptr, 0); }), 102u);
    EXPECT_FALSE(Exists(one));
}

// Every fake path looks missing, so the recorded calls show where the walk upwards ends. For
// Q:\One\Two it stops below the drive; for a network path the share is still tried but the server
// name alone is not.
TEST_F(OperationsTest, DriveAndServerRootsAreNeverCreated)
{
    struct
    {
        std::wstring path;
        std::vector<std::wstring> created;
    } cases[] = {
        {L"Q:\\Dir", {L"Q:\\Dir"}},
        {L"Q:\\One\\Two", {L"Q:\\One", L"Q:\\One\\Two"}},
        {L"\\\\server\\share\\dir", {L"\\\\server\\share", L"\\\\server\\share\\dir"}},
        {L"\\\\server\\share", {L"\\\\server\\share"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
        Recording recording;
        MakeInstallDir operation(noJournal, c.path, nullptr, 0);
        // Without the commit, leaving the loop body would roll back directories that were never
        // made on disk.
        operation.Commit();
        EXPECT_EQ(CreatedPaths(), c.created);
    }
}

TEST_F(OperationsTest, Flag4GivesParentsNoSecurityAttributes)
{
    SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
    for (DWORD flags : {DWORD(0), DWORD(4)})
    {
        Recording recording;
        MakeInstallDir operation(noJournal, L"Q:\\One\\Two", &security, flags);
        operation.Commit();
        // The calls come parent first: index 0 is Q:\One and index 1 is Q:\One\Two. With flags 0
        // both receive the caller's structure; with 4 only the second does.
        ASSERT_EQ(createCalls.size(), 2u);
        EXPECT_EQ(createCalls[0].security, flags == 4 ? nullptr : &security) << flags;
        EXPECT_EQ(createCalls[1].security, &security) << flags;
    }
}
