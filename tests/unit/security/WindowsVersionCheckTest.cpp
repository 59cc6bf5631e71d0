/*
 * Runs CheckWindowsVersion on made-up versions in unattended, forced and interactive mode. A
 * refusal arrives as a SilentExit with code 130, which a helper turns into a number, with 0 for a
 * normal return. The mode lives in the process-wide installer state, so each test holds an
 * InstallerStateScope that puts the old values back.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "core/ExitCodes.h"
#include "core/SilentExit.h"
#include "installer/Preconditions.h"
#include "testsupport/MessageBoxSeam.h"
#include "tests/unit/security/SecuritySeams.h"
#include "tests/unit/sites/InstallerStateScope.h"

namespace {

const std::wstring ConsoleText = L"Tandrel SSH Server requires Windows 2000, or higher";

struct VersionCase
{
    WindowsVersion version;
    bool supported;
};

// Platform is compared first, then major, then minor: {1,9,9} fails despite its major 9, {3,0,0}
// passes despite its major 0, and {2,4,99} fails whatever its minor. {2,10,0} passes because 10 is
// compared as a number.
const VersionCase Cases[] = {
    {{2, 4, 0}, false}, {{1, 9, 9}, false}, {{2, 4, 99}, false}, {{2, 5, 0}, true},
    {{2, 6, 1}, true},  {{3, 0, 0}, true},  {{2, 10, 0}, true},
};

DWORD ExitCodeOfCheck(const WindowsVersion& version)
{
    try
    {
        CheckWindowsVersion(version);
    }
    catch (const SilentExit& exit)
    {
        return exit.exitCode;
    }
    return 0;
}

TEST(CheckWindowsVersion, UnattendedRunsEndOnSystemsOlderThanWindows2000)
{
    InstallerStateScope state;
    state->interactive = false;
    state->force = false;
    state->abortOnWarningMask = 0;
    for (const VersionCase& c : Cases)
    {
        // A fresh capture for each case keeps the lines of earlier cases out of Lines().
        ConsoleCapture console;
        const WindowsVersion& v = c.version;
        EXPECT_EQ(ExitCodeOfCheck(v), c.supported ? 0u : 130u) << v.platform << "." << v.major << "." << v.minor;
        if (c.supported)
            EXPECT_TRUE(console.Lines().empty());
        else
            EXPECT_EQ(console.Lines().at(0), L"ERROR: " + ConsoleText);
    }
}

TEST(CheckWindowsVersion, ForceContinuesWithAWarning)
{
    InstallerStateScope state;
    state->interactive = false;
    state->force = true;
    state->warnings = 0;
    ConsoleCapture console;
    EXPECT_EQ(ExitCodeOfCheck({2, 4, 0}), 0u);
    EXPECT_EQ(console.Lines(), std::vector<std::wstring>{L"Warning: " + ConsoleText});
    // A forced run goes on, but leaves a bit in warnings as a trace of it.
    EXPECT_EQ(state->warnings, DWORD(WarningBit::ForcedContinue));
}

TEST(CheckWindowsVersion, InteractiveRunsAskWithNoAsTheDefault)
{
    InstallerStateScope state;
    state->interactive = true;
    state->force = false;
    for (int answer : {IDYES, IDNO})
    {
        // The answer Yes sets a warning bit, which would otherwise still be there in the round for
        // No.
        state->warnings = 0;
        testsupport::MessageBoxSeam boxes;
        boxes.QueueAnswer(answer);
        EXPECT_EQ(ExitCodeOfCheck({1, 4, 10}), answer == IDYES ? 0u : 130u);
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].text, L"The minimum requirement for installing Tandrel SSH Server is Windows "
                                         L"2000.\nDoes your system meet these minimum requirements?");
        EXPECT_EQ(boxes.Calls()[0].caption, L"Unsupported OS version detected");
        // MB_DEFBUTTON2 makes No the default, so pressing Enter does not continue on an
        // unsupported system.
        EXPECT_EQ(boxes.Calls()[0].flags, UINT(MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2));
        EXPECT_EQ(state->warnings, answer == IDYES ? DWORD(WarningBit::ForcedContinue) : 0u);
    }
}

TEST(CheckWindowsVersion, TheRunningSystemIsSupported)
{
    InstallerStateScope state;
    // Unattended, so that a refusal would not stop the test run at a message box.
    state->interactive = false;
    EXPECT_NO_THROW(CheckWindowsVersion());
}

} // namespace
