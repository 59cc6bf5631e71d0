// Moving the existing installation's directory: unattended, and interactive with the prompt's three answers.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>

#include "foundation/WException.h"
#include "winsys/Path.h"
#include "core/SilentExit.h"
#include "upgrade/ContinuationCopy.h"
#include "upgrade/MoveExistingInstallationDir.h"
#include "upgrade/RenamePrompt.h"
#include "testsupport/ConsoleCapture.h"
#include "testsupport/MachineRead.h"
#include "UpgradeTestSupport.h"

namespace {

// Runs MoveExistingInstallationDir on a real folder below a temporary root, with InstallerState
// supplying the source, the destination and the interactive mode. Move() turns the ways a run can
// end, a return, a SilentExit or a WException, into one MoveOutcome with the console lines, and
// the tests compare that with the state of the disk. The derived fixture makes the first move fail
// and answers the prompt from a script. Where a Windows call must fail or only be recorded, an
// import hook replaces it around one Move(). The hooks and the prompt are plain functions, so they
// reach their data through file-level pointers that must be set before the run.
struct MoveOutcome
{
    DWORD exitCode = 0; // 0: returned
    std::wstring error; // description of a WException that left it
    std::vector<std::wstring> lines;
};

// A WException leaves exitCode at 0, the same as a normal return, so a test that expects success
// through a doubtful step has to check error as well. The lines are read while the capture still
// exists.
MoveOutcome Move()
{
    MoveOutcome outcome;
    testsupport::ConsoleCapture console;
    try
    {
        MoveExistingInstallationDir(L"Tandrel SSH Server - MoveUnit");
    }
    catch (const SilentExit& e)
    {
        outcome.exitCode = e.exitCode;
    }
    catch (const WException& e)
    {
        outcome.error = e.Description();
    }
    outcome.lines = console.Lines();
    return outcome;
}

class MoveDirTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        oldDir = root.Join(L"Halvern-MoveUnit");
        newDir = root.Join(L"Tandrel SSH Server - MoveUnit");
        ASSERT_TRUE(CreateDirectoryW(oldDir.c_str(), nullptr));
        testsupport::WriteFileBytes(oldDir + L"\\file.txt", "kept");
        InstallerState().renameExistingDir = oldDir;
        InstallerState().installDir = newDir;
    }

    // Built from the current newDir, so a test that changes InstallerState().installDir must set
    // newDir to the same value or the expected lines no longer match.
    std::vector<std::wstring> Announced() const
    {
        return {L"Moving installation directory from: " + oldDir, L"To: " + newDir + L". "};
    }

    StateScope state;
    testsupport::TempDir root;
    std::wstring oldDir;
    std::wstring newDir;
};

TEST_F(MoveDirTest, NothingToMoveDoesAndPrintsNothing)
{
    // An empty source is what means that there is nothing to move. The folder itself still exists,
    // so the last check shows that it was left alone.
    InstallerState().renameExistingDir.clear();
    const MoveOutcome outcome = Move();
    EXPECT_EQ(outcome.exitCode, 0u);
    EXPECT_TRUE(outcome.lines.empty());
    EXPECT_NE(GetFileAttributesW(oldDir.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(MoveDirTest, MovesTheDirectoryWithoutAnErrorLineWhenNoPendingOperationNeedsChanging)
{
    const MoveOutcome outcome = Move();
    EXPECT_EQ(outcome.exitCode, 0u);
    EXPECT_EQ(outcome.lines, Announced());
    EXPECT_EQ(GetFileAttributesW(oldDir.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesW((newDir + L"\\file.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}

// The subkey may be null in a registry call, and wcsstr must not be given null. The name is
// matched anywhere in the path, so the parent path does not matter.
bool IsSessionManager(LPCWSTR subKey)
{
    return subKey && wcsstr(subKey, L"Session Manager");
}
// The denying hooks forward every other key through these pointers, so they have to be filled
// before the first hooked call.
decltype(&::RegOpenKeyExW) realOpen = nullptr;
decltype(&::RegCreateKeyExW) realCreate = nullptr;
LONG WINAPI DenyOpen(HKEY root, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result)
{
    return IsSessionManager(subKey) ? ERROR_ACCESS_DENIED : realOpen(root, subKey, options, access, result);
}
LONG WINAPI DenyCreate(HKEY root, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM access,
                       LPSECURITY_ATTRIBUTES attributes, PHKEY result, LPDWORD disposition)
{
    return IsSessionManager(subKey)
               ? ERROR_ACCESS_DENIED
               : realCreate(root, subKey, reserved, keyClass, options, access, attributes, result, disposition);
}

// Both opening and creating are denied, so the key stays out of reach whichever of the two calls
// is used for it. The hooks are local and last until Move() has returned.
TN_SEAM_CALL MoveOutcome MoveWithSessionManagerDenied()
{
    testsupport::ImportHook<decltype(&::RegOpenKeyExW)> open("RegOpenKeyExW", &DenyOpen);
    testsupport::ImportHook<decltype(&::RegCreateKeyExW)> create("RegCreateKeyExW", &DenyCreate);
    realOpen = open.Original();
    realCreate = create.Original();
    return Move();
}

// The folder has already been moved when the registry step fails, so the failure adds one line
// after the announcement and changes neither the exit code nor the result on disk.
TEST_F(MoveDirTest, AFailedRetargetingIsOneLineAndTheRunGoesOn)
{
    const MoveOutcome outcome = MoveWithSessionManagerDenied();
    EXPECT_EQ(outcome.exitCode, 0u);
    EXPECT_TRUE(outcome.error.empty()) << outcome.error;
    std::vector<std::wstring> expected = Announced();
    expected.push_back(L"Error modifying 'PendingFileRenameOperations' registry value.");
    EXPECT_EQ(outcome.lines, expected);
    EXPECT_NE(GetFileAttributesW((newDir + L"\\file.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(MoveDirTest, UnattendedFailureGivesThreeLinesAndAborts)
{
    // The parent folder "missing" does not exist, so the move fails with Windows error 3, path not
    // found. newDir follows so that Announced() names the same destination.
    InstallerState().installDir = root.Join(L"missing\\Tandrel SSH Server - MoveUnit");
    newDir = InstallerState().installDir;
    const MoveOutcome outcome = Move();
    EXPECT_EQ(outcome.exitCode, 116u);
    std::vector<std::wstring> expected = Announced();
    expected.push_back(L"Unable to rename SSH Server installation directory: ");
    // Seven lines are two announced, one heading, one with the system's error and three closing
    // ones. The assertion stops the test here on a shorter output, because the ranges and the
    // index below would run past its end.
    ASSERT_EQ(outcome.lines.size(), 7u);
    EXPECT_EQ(std::vector<std::wstring>(outcome.lines.begin(), outcome.lines.begin() + 3), expected);
    EXPECT_EQ(outcome.lines[3].rfind(L"MoveFileEx() failed: Windows error 3: ", 0), 0u) << outcome.lines[3];
    EXPECT_EQ(
        std::vector<std::wstring>(outcome.lines.begin() + 4, outcome.lines.end()),
        (std::vector<std::wstring>{L"If the problem persists, system restart may be required.", L"Aborting...", L""}));
    EXPECT_NE(GetFileAttributesW(oldDir.c_str()), INVALID_FILE_ATTRIBUTES);
}

// The prompt as the user answers it: each call records the failure text shown and runs the next step.
struct PromptScript
{
    std::vector<std::wstring> shown;
    std::vector<std::function<int()>> answers;
};
PromptScript* script = nullptr;
// The text is recorded first, so the index is the count less one: the first call makes the size 1
// and runs answers[0]. When the answers run out the result is Abort, which ends a series of
// retries that would otherwise go on.
int ScriptedPrompt(std::wstring_view failureText)
{
    script->shown.emplace_back(failureText);
    const size_t index = script->shown.size() - 1;
    return index < script->answers.size() ? script->answers[index]() : RenamePromptAnswer::Abort;
}

class InteractiveMoveTest : public MoveDirTest
{
protected:
    void SetUp() override
    {
        // The base goes first because it creates the old folder and sets a reachable destination,
        // which the lines below then replace.
        MoveDirTest::SetUp();
        InstallerState().interactive = true;
        // The new folder's parent is missing, so the first move fails.
        InstallerState().installDir = root.Join(L"missing\\Tandrel SSH Server - MoveUnit");
        newDir = InstallerState().installDir;
        script = &prompt;
        SetRenamePrompt(ScriptedPrompt);
    }
    void TearDown() override
    {
        // The prompt is taken out before the pointer is cleared, since ScriptedPrompt dereferences
        // script without a check. The pointer refers to a member of this fixture and must not
        // outlive it.
        SetRenamePrompt(nullptr);
        script = nullptr;
    }
    PromptScript prompt;
};

// In interactive mode the failure text goes to the prompt and not to the console, so only the
// announcement and the two closing lines are printed.
TEST_F(InteractiveMoveTest, AbortEndsTheRunWith116AndLeavesTheDirectory)
{
    prompt.answers = {[] { return RenamePromptAnswer::Abort; }};
    const MoveOutcome outcome = Move();
    EXPECT_EQ(outcome.exitCode, 116u);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].rfind(L"MoveFileEx() failed: Windows error 3: ", 0), 0u) << prompt.shown[0];
    std::vector<std::wstring> expected = Announced();
    expected.insert(expected.end(), {L"Aborting...", L""});
    EXPECT_EQ(outcome.lines, expected);
    EXPECT_NE(GetFileAttributesW(oldDir.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(InteractiveMoveTest, RetryAfterTheObstacleIsGoneMovesLikeAFirstSuccess)
{
    const std::wstring parent = root.Join(L"missing");
    // The first Retry changes nothing, so the second attempt fails too and prompts again. The
    // second answer creates the parent before it returns, and the third attempt succeeds: two
    // prompts for three attempts, with the announcement printed once.
    prompt.answers = {[] { return RenamePromptAnswer::Retry; },
                      [parent] {
                          CreateDirectoryW(parent.c_str(), nullptr);
                          return RenamePromptAnswer::Retry;
                      }};
    const MoveOutcome outcome = Move();
    EXPECT_EQ(outcome.exitCode, 0u);
    EXPECT_TRUE(outcome.error.empty()) << outcome.error;
    EXPECT_EQ(prompt.shown.size(), 2u);
    EXPECT_EQ(outcome.lines, Announced());
    EXPECT_EQ(GetFileAttributesW(oldDir.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(testsupport::ContentOf(newDir + L"\\file.txt"), "kept");
}

// The restart itself and the move at restart are recorded, not done: the unit tests share one prefix.
struct RestartRecord
{
    std::vector<std::pair<std::wstring, std::wstring>> delayedMoves;
    int restarts = 0;
};
RestartRecord* restartRecord = nullptr;
decltype(&::MoveFileExW) realMove = nullptr;
// Immediate moves still reach the real function, so the first attempt truly fails and brings up
// the prompt. A delayed move is only noted and reported as successful. Its target may be null,
// which is stored as an empty string because a wstring cannot be built from null.
BOOL WINAPI RecordDelayedMove(LPCWSTR from, LPCWSTR to, DWORD flags)
{
    if ((flags & MOVEFILE_DELAY_UNTIL_REBOOT) == 0)
        return realMove(from, to, flags);
    restartRecord->delayedMoves.emplace_back(from, to ? to : L"");
    return TRUE;
}
// Without this hook the test would ask Windows for a real restart.
BOOL WINAPI RecordRestart(UINT, DWORD)
{
    ++restartRecord->restarts;
    return TRUE;
}

TN_SEAM_CALL MoveOutcome MoveWithRestartRecorded(RestartRecord& record)
{
    restartRecord = &record;
    testsupport::ImportHook<decltype(&::MoveFileExW)> move("MoveFileExW", &RecordDelayedMove);
    testsupport::ImportHook<decltype(&::ExitWindowsEx)> restart("ExitWindowsEx", &RecordRestart);
    realMove = move.Original();
    return Move();
}

std::wstring UserRunValue(const std::wstring& name)
{
    // The size is passed in bytes, 4096 for 2048 characters. A value that is missing, too long or
    // not a plain string reads as "(absent)".
    wchar_t buffer[2048] = {};
    DWORD size = sizeof(buffer);
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", name.c_str(),
                     RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
        return L"(absent)";
    return buffer;
}

TEST_F(InteractiveMoveTest, RebootWindowsSchedulesTheMoveRegistersTheContinuationAndRestarts)
{
    const std::wstring valueName = L"Tandrel SSH Server - MoveUnit Installer";
    prompt.answers = {[] { return RenamePromptAnswer::RebootWindows; }};
    RestartRecord record;
    const MoveOutcome outcome = MoveWithRestartRecorded(record);
    const std::wstring runValue = UserRunValue(valueName);
    // Removed before the first expectation, so that no outcome of the checks leaves an entry that
    // Windows would run at the next logon.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", valueName.c_str());

    // A chosen restart ends the run with the same code as an abort, but without the "Aborting..."
    // line.
    EXPECT_EQ(outcome.exitCode, 116u);
    EXPECT_EQ(outcome.lines, Announced());
    EXPECT_EQ(record.delayedMoves, (std::vector<std::pair<std::wstring, std::wstring>>{{oldDir, newDir}}));
    EXPECT_EQ(record.restarts, 1);
    // The continuation does not move the directory again: Windows has done it during the restart.
    EXPECT_NE(runValue.find(L" -interactive -acceptEULA -installDir=\"" + newDir + L"\""), std::wstring::npos)
        << runValue;
    EXPECT_EQ(runValue.find(L"-renameExistingDir"), std::wstring::npos) << runValue;
    // It starts the installer's continuation copy, removed here.
    const std::wstring copy = runValue.substr(1, runValue.find(L'"', 1) - 1);
    // The path is what stands between the first two quotes: in "C:\a.exe" -x the closing quote is
    // at 9, so 8 characters are taken from position 1.
    EXPECT_TRUE(IsContinuationCopy(copy)) << runValue;
    DeleteFileW(copy.c_str());
    // RemoveDirectoryW removes only an empty folder, so the file has to go first.
    RemoveDirectoryW(SplitPath(copy).parent.c_str());
}

} // namespace
