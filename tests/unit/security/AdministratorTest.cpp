/*
 * Checks the search for the Administrators group in the process token, and the precondition that
 * ends a run without it. Apart from one test on the real token, a TokenSeam placed before the call
 * supplies the groups or an error. The fixture turns the SilentExit of the precondition into a
 * plain exit code, so tests can compare it along with the console lines or message boxes.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "winsys/WinSecurityAdministrator.h"
#include "core/SilentExit.h"
#include "installer/Preconditions.h"
#include "testsupport/MessageBoxSeam.h"
#include "tests/unit/security/SecuritySeams.h"
#include "tests/unit/security/TokenSeam.h"
#include "tests/unit/sites/InstallerStateScope.h"

namespace {

// The groups are packed once and the lambda keeps its own copy of the bytes, so the answer stays
// valid after this function returns. It also checks that only the token's groups are asked for.
TokenSeam::Answerer GroupsAnswer(std::vector<std::pair<const wchar_t*, DWORD>> groups)
{
    std::vector<BYTE> data = TokenSeam::Groups(groups);
    return [data](TOKEN_INFORMATION_CLASS infoClass) {
        EXPECT_EQ(infoClass, TokenGroups);
        return TokenSeam::Answer{data, 0};
    };
}

const std::pair<const wchar_t*, DWORD> Users = {L"S-1-5-32-545", SE_GROUP_ENABLED | SE_GROUP_MANDATORY};
const std::pair<const wchar_t*, DWORD> Everyone = {L"S-1-1-0", SE_GROUP_ENABLED | SE_GROUP_MANDATORY};

TEST(IsAdministrator, TheRealTokenHoldsAdministrators)
{
    // No seam is in place, so the tests must run as an administrator. Passing false keeps a failed
    // query from looking like success.
    EXPECT_TRUE(IsAdministrator(false));
}

// Each call passes the opposite of the result it expects, so the fallback value for a failed query
// cannot satisfy the check. A deny-only Administrators entry still counts.
TEST(IsAdministrator, LooksForTheAdministratorsGroupWhateverItsAttributes)
{
    {
        TokenSeam token(GroupsAnswer({Everyone, Users}));
        EXPECT_FALSE(IsAdministrator(true));
    }
    {
        TokenSeam token(GroupsAnswer({Everyone, {L"S-1-5-32-544", SE_GROUP_USE_FOR_DENY_ONLY}, Users}));
        EXPECT_TRUE(IsAdministrator(false));
    }
    {
        TokenSeam token(GroupsAnswer({{L"S-1-5-32-544", SE_GROUP_ENABLED}}));
        EXPECT_TRUE(IsAdministrator(false));
    }
}

TEST(IsAdministrator, AFailedTestGivesTheValueAskedFor)
{
    TokenSeam token([](TOKEN_INFORMATION_CLASS) { return TokenSeam::Answer{{}, ERROR_ACCESS_DENIED}; });
    EXPECT_TRUE(IsAdministrator(true));
    EXPECT_FALSE(IsAdministrator(false));
}

class RequireAdministratorTest : public ::testing::Test
{
protected:
    // The members are already built when this body runs, so state can be used although it is
    // declared further down.
    RequireAdministratorTest() { state->interactive = false; }

    DWORD Run()
    {
        try
        {
            RequireAdministrator();
        }
        catch (const SilentExit& exit)
        {
            return exit.exitCode;
        }
        // Reached when the precondition let the run go on.
        return 0;
    }

    InstallerStateScope state;
    ConsoleCapture console;
};

TEST_F(RequireAdministratorTest, ANonAdministratorEndsTheRun)
{
    TokenSeam token(GroupsAnswer({Everyone, Users}));
    EXPECT_EQ(Run(), 131u);
    EXPECT_EQ(console.Lines(),
              (std::vector<std::wstring>{L"ERROR: This program must be run by a user with administrator privileges",
                                         L"Aborting...", L""}));
}

TEST_F(RequireAdministratorTest, AnInteractiveNonAdministratorSeesAnErrorBox)
{
    state->interactive = true;
    TokenSeam token(GroupsAnswer({Users}));
    testsupport::MessageBoxSeam boxes;
    EXPECT_EQ(Run(), 131u);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, L"This program must be run by a user with administrator privileges.");
    EXPECT_EQ(boxes.Calls()[0].caption, L"Installation aborted");
    EXPECT_EQ(boxes.Calls()[0].flags, UINT(MB_ICONERROR));
}

// A query that fails lets the run continue: exit code 131 is for a token that was read and lacks
// the group. Neither case may print anything.
TEST_F(RequireAdministratorTest, AdministratorsAndFailedTestsPass)
{
    {
        TokenSeam token(GroupsAnswer({Users, {L"S-1-5-32-544", SE_GROUP_USE_FOR_DENY_ONLY}}));
        EXPECT_EQ(Run(), 0u);
    }
    {
        TokenSeam token([](TOKEN_INFORMATION_CLASS) { return TokenSeam::Answer{{}, ERROR_ACCESS_DENIED}; });
        EXPECT_EQ(Run(), 0u);
    }
    EXPECT_TRUE(console.Lines().empty());
}

} // namespace
