/*
 * Checks copying, removing and moving files and making paths absolute, on real files in a
 * temporary folder. Each operation is an object whose constructor does the work: with 1 as the
 * template argument a failure is thrown as an exception, with 0 it is kept and read through
 * ErrorCode and FunctionName. The test of delayed removal changes the machine's real list of
 * pending operations, so it holds the guard mutex meanwhile and takes its own entry out again. The
 * last test replaces GetFullPathNameW to reach failures that real paths do not readily give.
 */
#include "winsys/FileCopy.h"
#include "winsys/FileRemove.h"
#include "winsys/PathMakeAbs.h"
#include "winsys/PathMove.h"
#include "winsys/RegDeleteValue.h"
#include "winsys/RegRead.h"
#include "winsys/RegWrite.h"
#include "testsupport/ImportSeam.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Ravix;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

// True for folders as well as files.
bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Reads at most the first 256 bytes, enough for the short texts written here. A file that cannot
// be opened gives "<missing>", which keeps it apart from an empty file.
std::string Content(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<missing>";
    char buffer[256];
    DWORD read = 0;
    ReadFile(file, buffer, sizeof buffer, &read, nullptr);
    CloseHandle(file);
    return std::string(buffer, read);
}

constexpr const wchar_t* SessionManager = L"HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager";
// A list of strings taken in pairs, source then target; an empty target means that the source is
// deleted at the next start.
constexpr const wchar_t* PendingValue = L"PendingFileRenameOperations";
// The guard other programs of the product take around edits of the pending operations.
constexpr const wchar_t* PendingGuard =
    L"Global\\Tandrel-Ravix-CRegSafeModify-Guard-45150DC24C566C9D69E778BD71FF42F8585C46D2";

// Holds the pending-operations guard mutex for its lifetime.
class PendingOperationsGuard
{
public:
    // Created without ownership, because a request for initial ownership is ignored when the mutex
    // already exists; the wait below is what acquires it.
    PendingOperationsGuard() : mutex_(CreateMutexW(nullptr, FALSE, PendingGuard))
    {
        if (mutex_)
            WaitForSingleObject(mutex_, 10000);
    }
    ~PendingOperationsGuard()
    {
        if (mutex_)
        {
            ReleaseMutex(mutex_);
            CloseHandle(mutex_);
        }
    }

private:
    HANDLE mutex_;
};

StringList PendingOperations()
{
    StringList list;
    CRegRead<0, 0> read(SessionManager, PendingValue, list);
    return list;
}

// Removes the deletion pairs of path from the pending operations.
void CancelPendingDeletion(const std::wstring& path)
{
    StringList list = PendingOperations();
    const std::wstring source = L"\\??\\" + path;
    // Walks pair by pair and leaves a single trailing string alone. After an erase the index
    // stays, since the next pair has moved into its place: with A, "", B, C and A as the path, B
    // stands at index 0 afterwards.
    for (size_t i = 0; i + 1 < list.size();)
    {
        if (list[i + 1].empty() && _wcsicmp(list[i].c_str(), source.c_str()) == 0)
            list.erase(list.begin() + i, list.begin() + i + 2);
        else
            i += 2;
    }
    // With no pair left the value itself is deleted instead of being written back as an empty
    // list.
    if (list.empty())
        CRegDeleteValue<0, 0> remove(SessionManager, PendingValue);
    else
        CRegWrite<0, 0> write(SessionManager, PendingValue, list);
}

} // namespace

TEST(FileCopy, CopiesAndRefusesAnExistingTarget)
{
    TempDir dir;
    WriteFileBytes(dir.Join(L"a.txt"), "alpha");
    CFileCopy<1> copy(dir.Join(L"a.txt"), dir.Join(L"b.txt"));
    EXPECT_EQ("alpha", Content(dir.Join(L"b.txt")));

    // The source now differs from the earlier copy, so a second copy that overwrote the target
    // would show as "changed".
    WriteFileBytes(dir.Join(L"a.txt"), "changed");
    try
    {
        CFileCopy<1> again(dir.Join(L"a.txt"), dir.Join(L"b.txt"));
        FAIL() << "no exception";
    }
    catch (const FileException& e)
    {
        EXPECT_EQ(DWORD(ERROR_FILE_EXISTS), e.code);
        EXPECT_EQ(L"CopyFileW()", e.function);
    }
    EXPECT_EQ("alpha", Content(dir.Join(L"b.txt")));
}

TEST(FileRemove, DeletesAtOnceAndReportsAMissingFile)
{
    TempDir dir;
    WriteFileBytes(dir.Join(L"f.txt"), "x");
    // The second argument says whether the removal may be put off to the next start; false demands
    // it now.
    CFileRemove<1> remove(dir.Join(L"f.txt"), false);
    EXPECT_FALSE(Exists(dir.Join(L"f.txt")));

    CFileRemove<0> again(dir.Join(L"f.txt"), false);
    EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), again.ErrorCode());
    EXPECT_EQ(L"DeleteFileW()", again.FunctionName());
    EXPECT_THROW((CFileRemove<1>(dir.Join(L"f.txt"), false)), FileException);
}

TEST(FileRemove, DelayedRemovalOfAFileInUseIsRecordedAsPendingDeletion)
{
    TempDir dir;
    const std::wstring path = dir.Join(L"in use.dll");
    WriteFileBytes(path, "x");
    // Opened without FILE_SHARE_DELETE, so the file cannot be deleted while this handle is open
    // and the removal has to be put off.
    HANDLE open = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, open);

    PendingOperationsGuard guard;
    CFileRemove<0> remove(path, true);
    // The list is read, then cleaned, and the handle closed before the first check, so a failing
    // check cannot leave the entry on the machine.
    const StringList pending = PendingOperations();
    CancelPendingDeletion(path);
    CloseHandle(open);

    // A deletion put off to the next start counts as success, although the file is still there.
    EXPECT_TRUE(remove.Succeeded()) << remove.ErrorCode();
    EXPECT_TRUE(Exists(path));
    bool found = false;
    // Looks at sources only, at even positions, and accepts the path just when its target is
    // empty; a pending rename of the same file would not count.
    for (size_t i = 0; i + 1 < pending.size(); i += 2)
        found = found || (_wcsicmp(pending[i].c_str(), (L"\\??\\" + path).c_str()) == 0 && pending[i + 1].empty());
    EXPECT_TRUE(found);
    // Searches every string, sources and targets alike, to show that the clean-up left nothing of
    // the path.
    const StringList after = PendingOperations();
    EXPECT_EQ(after.end(), std::find_if(after.begin(), after.end(), [&](const std::wstring& e) {
                  return _wcsicmp(e.c_str(), (L"\\??\\" + path).c_str()) == 0;
              }));
}

TEST(PathMove, ReplacesAnExistingTargetAndMovesFolders)
{
    TempDir dir;
    WriteFileBytes(dir.Join(L"new.txt"), "new");
    WriteFileBytes(dir.Join(L"old.txt"), "old");
    CPathMove<1> move(dir.Join(L"new.txt"), dir.Join(L"old.txt"));
    EXPECT_EQ("new", Content(dir.Join(L"old.txt")));
    EXPECT_FALSE(Exists(dir.Join(L"new.txt")));

    ASSERT_TRUE(CreateDirectoryW(dir.Join(L"Old").c_str(), nullptr));
    WriteFileBytes(dir.Join(L"Old\\f.exe"), "f");
    CPathMove<1> moveFolder(dir.Join(L"Old"), dir.Join(L"New"));
    EXPECT_EQ("f", Content(dir.Join(L"New\\f.exe")));

    try
    {
        CPathMove<1> missing(dir.Join(L"missing"), dir.Join(L"x"));
        FAIL() << "no exception";
    }
    catch (const PathException& e)
    {
        EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), e.code);
        EXPECT_EQ(L"MoveFileExW()", e.function);
    }
}

TEST(PathMakeAbs, RelativePathLandsUnderTheCurrentDirectory)
{
    TempDir dir;
    wchar_t saved[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, saved);
    // The current directory belongs to the whole process, so it is put back before the checks, and
    // before TempDir cleans up a folder that would otherwise still be in use.
    ASSERT_TRUE(SetCurrentDirectoryW(dir.Path().c_str()));
    std::wstring out;
    // The folder sub is never made: the ".." is resolved in the text alone, which leaves file.txt
    // directly under the current directory.
    CPathMakeAbs<0> relative(L"sub\\..\\file.txt", out);
    std::wstring rooted;
    CPathMakeAbs<0> fromRoot(L"\\x\\y", rooted);
    SetCurrentDirectoryW(saved);

    EXPECT_TRUE(relative.Succeeded());
    EXPECT_EQ(0, _wcsicmp((dir.Path() + L"\\file.txt").c_str(), out.c_str())) << out.c_str();
    // A path that starts with a backslash takes just the drive of the current directory, the first
    // two characters, such as C: for C:\x\y.
    EXPECT_EQ(dir.Path().substr(0, 2) + L"\\x\\y", rooted);
}

namespace {

DWORD answeredLength;
// Fails with ERROR_INVALID_NAME (answeredLength 0), or asks for more room on every call.
DWORD WINAPI FakeFullPath(LPCWSTR, DWORD bufferLength, LPWSTR, LPWSTR*)
{
    if (answeredLength == 0)
        SetLastError(ERROR_INVALID_NAME);
    // The length asked for is always above the buffer offered: with 50, a buffer of 260 is
    // answered with 310, and one of 310 with 360. A caller that retries with the size asked for
    // never succeeds and must end with ERROR_INSUFFICIENT_BUFFER.
    return answeredLength == 0 ? 0 : bufferLength + answeredLength;
}

} // namespace

TEST(PathMakeAbs, FailuresLeaveTheOutputAlone)
{
    testsupport::ImportHook<decltype(&::GetFullPathNameW)> hook("GetFullPathNameW", &FakeFullPath);
    struct Case
    {
        DWORD answer;
        DWORD code;
    } cases[] = {{0, ERROR_INVALID_NAME}, {50, ERROR_INSUFFICIENT_BUFFER}};
    for (const Case& c : cases)
    {
        answeredLength = c.answer;
        // Filled beforehand, so that a failed call that empties or half writes the output is
        // noticed.
        std::wstring out = L"C:\\input";
        CPathMakeAbs<0> abs(L"input", out);
        EXPECT_EQ(c.code, abs.ErrorCode());
        EXPECT_EQ(L"GetFullPathNameW()", abs.FunctionName());
        EXPECT_EQ(L"C:\\input", out);
    }
}
