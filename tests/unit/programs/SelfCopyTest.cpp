// The uninstaller's copy of itself: written into a new protected folder of its own under the temporary
// folder (the copy runs with full rights, and Windows looks for its DLLs in its own folder first), started
// from there, and nothing left behind when it cannot be started.
#include <gtest/gtest.h>

#include <windows.h>

#include <regex>
#include <string>
#include <vector>

#include "foundation/WException.h"
#include "programs/uninst/SelfCopy.h"
#include "testsupport/DirectoryCreations.h"
#include "testsupport/ImportSeam.h"
#include "testsupport/MachineRead.h"
#include "testsupport/ScopedVariable.h"
#include "testsupport/TempDir.h"

namespace {

// One recorded CreateProcessW call, its strings copied because the caller's buffers need not
// outlive the call. StartCopy empties the list, RecordStart appends to it, and the tests read it
// once StartCopy has returned or thrown.
struct StartCall
{
    std::wstring application;
    std::wstring commandLine;
    std::wstring currentFolder;
    bool inheritHandles;
};
// Globals, because the hook is a plain function with CreateProcessW's signature and has no
// parameter for a test's context.
std::vector<StartCall> starts;
DWORD startFailure = 0; // 0: the start succeeds

// Records the start; "starts" an event in place of the process, so that the handles close as a process's do.
BOOL WINAPI RecordStart(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                        BOOL inheritHandles, DWORD, LPVOID, LPCWSTR currentFolder, LPSTARTUPINFOW,
                        LPPROCESS_INFORMATION information)
{
    // Null pointers become empty strings, since a wstring cannot be built from null. Recording
    // precedes the failure branch, so a refused start is listed too.
    starts.push_back({application ? application : L"", commandLine ? commandLine : L"",
                      currentFolder ? currentFolder : L"", inheritHandles != FALSE});
    if (startFailure)
    {
        SetLastError(startFailure);
        return FALSE;
    }
    // Both events are manual-reset and start signalled, so a wait on the "process" returns at
    // once.
    information->hProcess = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    information->hThread = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    information->dwProcessId = 1;
    information->dwThreadId = 1;
    return TRUE;
}

TN_SEAM_CALL void StartCopy(DWORD failure, std::vector<testsupport::CreatedDirectory>& created)
{
    starts.clear();
    startFailure = failure;
    testsupport::ImportHook<decltype(&::CreateProcessW)> hook("CreateProcessW", &RecordStart);
    testsupport::DirectoryCreations creations;
    UninstallArguments arguments;
    arguments.keyName = L"Tandrel SSH Server";
    arguments.unattended = true;
    try
    {
        StartSelfCopy(arguments);
    }
    catch (...)
    {
        // Handed out before rethrowing: creations ends with this function, and the failure test
        // needs the path to look for leftovers.
        created = creations.Calls();
        throw;
    }
    created = creations.Calls();
}

std::wstring OwnPath()
{
    wchar_t path[MAX_PATH];
    return std::wstring(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
}

// Makes a path literal inside a regular expression: C:\Tmp.1 becomes C:\\Tmp\.1, as $& puts the
// matched character back behind a backslash.
std::wstring Escaped(const std::wstring& text)
{
    return std::regex_replace(text, std::wregex(LR"([\\.^$|()\[\]{}*+?])"), L"\\$&");
}

class SelfCopy : public testing::Test
{
protected:
    // Must stay the first member: the two variables below take its path, and members are
    // initialised in order of declaration. Both are set because Windows looks at TMP before TEMP.
    testsupport::TempDir temp_;
    testsupport::ScopedVariable tmp_{L"TMP", temp_.Path()};
    testsupport::ScopedVariable temp2_{L"TEMP", temp_.Path()};
};

} // namespace

TEST_F(SelfCopy, RunsFromANewProtectedFolderOfItsOwnWithAnUnguessableName)
{
    std::vector<testsupport::CreatedDirectory> created;
    StartCopy(0, created);

    ASSERT_EQ(created.size(), 1u);
    const std::wstring folder = created[0].path;
    EXPECT_TRUE(std::regex_match(folder, std::wregex(Escaped(temp_.Path()) + LR"(\\Tandrel-uninst-[0-9A-F]{8})")))
        << folder;
    EXPECT_TRUE(created[0].daclProtected);
    // With both flags, files and subfolders made in the folder, the copied program among them,
    // inherit the same entries.
    const BYTE inherited = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    EXPECT_EQ(created[0].allowed, (std::vector<testsupport::AllowedAce>{{L"S-1-3-0", inherited, FILE_ALL_ACCESS},
                                                                        {L"S-1-5-32-544", inherited, FILE_ALL_ACCESS},
                                                                        {L"S-1-5-18", inherited, FILE_ALL_ACCESS}}));

    ASSERT_EQ(starts.size(), 1u);
    const std::wstring copy = folder + L"\\Tandrel-uninst.exe";
    EXPECT_EQ(starts[0].application, copy);
    EXPECT_EQ(starts[0].currentFolder, folder);
    // rfind from position 0 only tests the prefix; the handle value and path that follow differ
    // from run to run.
    EXPECT_EQ(starts[0].commandLine.rfind(L"\"" + copy + L"\" \"Tandrel SSH Server\" -unat", 0), 0u)
        << starts[0].commandLine;
    // The copy receives handles as numbers on its command line, and these mean something there
    // only if the handles are inherited.
    EXPECT_TRUE(starts[0].inheritHandles);
    EXPECT_EQ(testsupport::ContentOf(copy), testsupport::ContentOf(OwnPath()));

    // A second copy gets a folder of its own.
    std::vector<testsupport::CreatedDirectory> again;
    StartCopy(0, again);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_NE(again[0].path, folder);
}

TEST_F(SelfCopy, ACopyThatCannotBeStartedLeavesNothingBehind)
{
    std::vector<testsupport::CreatedDirectory> created;
    std::wstring failure;
    try
    {
        StartCopy(ERROR_ACCESS_DENIED, created);
    }
    catch (const WException& error)
    {
        failure = error.Description();
    }
    // The expected text carries the code of the failed start, so cleaning up must not replace the
    // last error before it is reported.
    EXPECT_EQ(failure, std::wstring(SystemError(L"CreateProcess()", ERROR_ACCESS_DENIED).Description()));
    // Shows that a folder was really made; without this the checks for its absence could pass with
    // nothing done.
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(GetFileAttributesW(created[0].path.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(testsupport::FilesBelow(temp_.Path()).empty());
}
