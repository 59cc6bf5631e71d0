// Moving the existing installation's directory, unattended, and what an interactive run needs for it.
#include <gtest/gtest.h>

#include <windows.h>

#include "UpgradeTestSupport.h"
#include "core/SilentExit.h"
#include "testsupport/ConsoleCapture.h"
#include "upgrade/MoveExistingInstallationDir.h"
#include "upgrade/RenamePrompt.h"

namespace {

struct MoveOutcome {
    DWORD exitCode = 0;  // 0: returned
    std::wstring error;  // description of a WException that left it
    std::vector<std::wstring> lines;
};

MoveOutcome Move()
{
    MoveOutcome outcome;
    testsupport::ConsoleCapture console;
    try {
        MoveExistingInstallationDir(L"Tandrel SSH Server - MoveUnit");
    } catch (const SilentExit& e) {
        outcome.exitCode = e.exitCode;
    } catch (const WException& e) {
        outcome.error = e.Description();
    }
    outcome.lines = console.Lines();
    return outcome;
}

class MoveDirTest : public ::testing::Test {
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

bool IsSessionManager(LPCWSTR subKey) { return subKey && wcsstr(subKey, L"Session Manager"); }
decltype(&::RegOpenKeyExW) realOpen = nullptr;
decltype(&::RegCreateKeyExW) realCreate = nullptr;
LONG WINAPI DenyOpen(HKEY root, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result)
{
    return IsSessionManager(subKey) ? ERROR_ACCESS_DENIED : realOpen(root, subKey, options, access, result);
}
LONG WINAPI DenyCreate(HKEY root, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM access,
                       LPSECURITY_ATTRIBUTES attributes, PHKEY result, LPDWORD disposition)
{
    return IsSessionManager(subKey) ? ERROR_ACCESS_DENIED
                                    : realCreate(root, subKey, reserved, keyClass, options, access, attributes,
                                                 result, disposition);
}

TN_SEAM_CALL MoveOutcome MoveWithSessionManagerDenied()
{
    testsupport::ImportHook<decltype(&::RegOpenKeyExW)> open("RegOpenKeyExW", &DenyOpen);
    testsupport::ImportHook<decltype(&::RegCreateKeyExW)> create("RegCreateKeyExW", &DenyCreate);
    realOpen = open.Original();
    realCreate = create.Original();
    return Move();
}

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
    InstallerState().installDir = root.Join(L"missing\\Tandrel SSH Server - MoveUnit");
    newDir = InstallerState().installDir;
    const MoveOutcome outcome = Move();
    EXPECT_EQ(outcome.exitCode, 116u);
    std::vector<std::wstring> expected = Announced();
    expected.push_back(L"Unable to rename SSH Server installation directory: ");
    ASSERT_EQ(outcome.lines.size(), 7u);
    EXPECT_EQ(std::vector<std::wstring>(outcome.lines.begin(), outcome.lines.begin() + 3), expected);
    EXPECT_EQ(outcome.lines[3].rfind(L"MoveFileEx() failed: Windows error 3: ", 0), 0u) << outcome.lines[3];
    EXPECT_EQ(std::vector<std::wstring>(outcome.lines.begin() + 4, outcome.lines.end()),
              (std::vector<std::wstring>{L"If the problem persists, system restart may be required.", L"Aborting...",
                                         L""}));
    EXPECT_NE(GetFileAttributesW(oldDir.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(MoveDirTest, InteractiveFailureNeedsThePromptThatIsNotBuiltYet)
{
    InstallerState().interactive = true;
    InstallerState().installDir = root.Join(L"missing\\Tandrel SSH Server - MoveUnit");
    const MoveOutcome outcome = Move();
    EXPECT_EQ(outcome.error, RenamePromptUnavailable::Text);
}

}  // namespace
