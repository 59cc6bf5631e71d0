/*
 * Table-driven checks of how a failed step is handled: the run ends with an exit code, or a
 * warning bit is recorded and it goes on. Each row sets the mode, calls one policy function
 * through a small wrapper and lists the expected exit code, console text, warning bits and message
 * box. RunCase sets up the state, the box seam and the console capture before the call and
 * compares the results after it. The last test does without RunCase, so that several calls share
 * one state and their bits add up.
 */
#include "core/ExitCodes.h"
#include "core/FailurePolicy.h"
#include "core/SilentExit.h"
#include "testsupport/ConsoleCapture.h"
#include "testsupport/MessageBoxSeam.h"
#include "PolicyTestState.h"

#include <gtest/gtest.h>
#include <functional>
#include <optional>

using testsupport::MessageBoxSeam;

namespace {

// RunCase starts with this value and replaces it only when SilentExit is caught, so it must stay
// different from the real exit codes.
constexpr DWORD NoExit = 0xFFFFFFFF;
constexpr DWORD StepCode = ExitCode::ServerRegistrationFailed;

struct Box
{
    std::wstring text;
    std::wstring caption;
    UINT flags;
};

struct PolicyCase
{
    const char* name;
    bool interactive;
    bool force;
    BYTE mask;
    std::function<void()> call;
    int answer; // what the user answers the box
    // Empty means that no box may appear at all, not that its content is ignored.
    std::optional<Box> box;
    std::wstring output;
    DWORD exitCode; // NoExit: the call returns
    DWORD warnings;
};

void RunCase(const PolicyCase& c)
{
    SCOPED_TRACE(c.name);
    PolicyTestState state(c.interactive, c.force, c.mask);
    MessageBoxSeam boxes;
    boxes.QueueAnswer(c.answer);
    testsupport::ConsoleCapture out;
    DWORD exitCode = NoExit;
    // SilentExit is the one expected way out; another exception leaves RunCase and is not taken
    // for an exit code.
    try
    {
        c.call();
    }
    catch (const SilentExit& exit)
    {
        exitCode = exit.exitCode;
    }
    EXPECT_EQ(exitCode, c.exitCode);
    EXPECT_EQ(out.PlainText(), c.output);
    EXPECT_EQ(InstallerState().warnings, c.warnings);
    if (!c.box)
    {
        EXPECT_TRUE(boxes.Calls().empty());
        return;
    }
    // ASSERT rather than EXPECT, because the next line takes the first call and would read past
    // the end of an empty list. It leaves just RunCase, so the remaining rows still run.
    ASSERT_EQ(boxes.Calls().size(), 1u);
    const MessageBoxSeam::Call& shown = boxes.Calls()[0];
    EXPECT_EQ(shown.owner, nullptr);
    EXPECT_EQ(shown.text, c.box->text);
    EXPECT_EQ(shown.caption, c.box->caption);
    EXPECT_EQ(shown.flags, c.box->flags);
}

const std::wstring AbortLines = L"Aborting...\n\n";
// Expected in one row: unattended, without -force and with mask 0.
const std::wstring ForceNote = L"Note: use -force flag to override such failures\n";

void Fail()
{
    FailInstallation(StepCode, L"Title", L"Box text", L"Console text");
}

// The box is expected to show the text with the question appended as it is, with no separator
// added; an empty question leaves the text unchanged.
void Overridable(std::wstring_view question, bool defaultIsNo)
{
    HandleOverridableError(StepCode, L"Title", L"Box text.", L"Console text", question, defaultIsNo);
}

// An empty informText means there is nothing to show when the warning lets the run go on. The ask
// text appears only when the mask would abort and a user is there to decide.
void Warning(DWORD bit, std::wstring_view informText)
{
    HandleWarning(bit, L"Title", L"Ask text.", informText, L"Console text");
}

TEST(FailInstallation, InEachMode)
{
    // The exit code is the same in each row: -force does not let this kind of failure pass, and
    // the interactive box only informs.
    const PolicyCase cases[] = {
        {"unattended", false, false, 0, Fail, IDOK, std::nullopt, L"ERROR: Console text\n" + AbortLines, StepCode, 0},
        {"unattended with -force", false, true, 0, Fail, IDOK, std::nullopt, L"ERROR: Console text\n" + AbortLines,
         StepCode, 0},
        {"interactive", true, false, 0, Fail, IDOK, Box{L"Box text", L"Title", MB_ICONERROR},
         L"ERROR: Console text\n" + AbortLines, StepCode, 0},
    };
    for (const PolicyCase& c : cases)
        RunCase(c);
}

TEST(HandleOverridableError, InEachMode)
{
    const std::wstring question(ContinueAnywayQuestion);
    const auto withQuestion = [] { Overridable(ContinueAnywayQuestion, false); };
    const auto defaultNo = [] { Overridable(NotRecommendedQuestion, true); };
    const auto noQuestion = [] { Overridable(L"", false); };
    const UINT yesNo = MB_YESNO | MB_ICONWARNING;
    // Rows without a box queue the answer that points the other way: IDYES where the run must
    // abort, IDNO where it must go on, so a result taken from a box would not match. An answer of
    // 0, from a box that could not be shown, counts as No.
    const PolicyCase cases[] = {
        {"unattended", false, false, 0, withQuestion, IDYES, std::nullopt,
         L"ERROR: Console text\n" + ForceNote + AbortLines, StepCode, 0},
        {"unattended with -abortOnWarning: no note", false, false, 4, withQuestion, IDYES, std::nullopt,
         L"ERROR: Console text\n" + AbortLines, StepCode, 0},
        {"unattended with -force", false, true, 0, withQuestion, IDNO, std::nullopt, L"Warning: Console text\n", NoExit,
         WarningBit::ForcedContinue},
        {"interactive with -force: no box", true, true, 0, withQuestion, IDNO, std::nullopt, L"Warning: Console text\n",
         NoExit, WarningBit::ForcedContinue},
        {"interactive, Yes", true, false, 0, withQuestion, IDYES, Box{L"Box text." + question, L"Title", yesNo},
         L"Warning: Console text\n", NoExit, WarningBit::ForcedContinue},
        {"interactive, No: no note", true, false, 0, withQuestion, IDNO, Box{L"Box text." + question, L"Title", yesNo},
         L"ERROR: Console text\n" + AbortLines, StepCode, 0},
        {"interactive, box not shown", true, false, 0, withQuestion, 0, Box{L"Box text." + question, L"Title", yesNo},
         L"ERROR: Console text\n" + AbortLines, StepCode, 0},
        {"interactive, No is the default", true, false, 0, defaultNo, IDYES,
         Box{L"Box text." + std::wstring(NotRecommendedQuestion), L"Title", yesNo | MB_DEFBUTTON2},
         L"Warning: Console text\n", NoExit, WarningBit::ForcedContinue},
        {"interactive, box asks its own question", true, false, 0, noQuestion, IDYES,
         Box{L"Box text.", L"Title", yesNo}, L"Warning: Console text\n", NoExit, WarningBit::ForcedContinue},
    };
    for (const PolicyCase& c : cases)
        RunCase(c);
}

TEST(HandleWarning, InEachMode)
{
    const std::wstring question(ContinueAnywayQuestion);
    const auto serviceWarning = [] { Warning(WarningBit::ServiceNotStarted, L"Inform text."); };
    const auto restartWarning = [] { Warning(WarningBit::RestartRecommended, L""); };
    const auto configWarning = [] { Warning(WarningBit::ConfigurationNotImported, L"Ask text."); };
    const UINT yesNo = MB_YESNO | MB_ICONWARNING;
    // A warning aborts when its bit is in the mask, with 900 plus the bit as exit code: 255 & 8 is
    // 8, which gives 908, while 4 & 16 is 0 and the run goes on with bit 16 recorded. An aborted
    // run records no bit. In interactive mode a masked warning asks first, and Yes lets the run go
    // on.
    const PolicyCase cases[] = {
        {"unattended", false, false, 0, serviceWarning, IDNO, std::nullopt, L"Warning: Console text\n", NoExit,
         WarningBit::ServiceNotStarted},
        {"unattended, mask 16 aborts on 16", false, false, 16, restartWarning, IDNO, std::nullopt,
         L"ERROR: Console text\n" + AbortLines, 916, 0},
        {"unattended, mask 4 lets 16 pass", false, false, 4, restartWarning, IDNO, std::nullopt,
         L"Warning: Console text\n", NoExit, WarningBit::RestartRecommended},
        {"unattended, mask 255 aborts on 4", false, false, 255, configWarning, IDNO, std::nullopt,
         L"ERROR: Console text\n" + AbortLines, 904, 0},
        {"unattended, mask 255 aborts on 8", false, false, 255, serviceWarning, IDNO, std::nullopt,
         L"ERROR: Console text\n" + AbortLines, 908, 0},
        {"interactive, informs", true, false, 0, serviceWarning, IDOK, Box{L"Inform text.", L"Title", MB_ICONWARNING},
         L"Warning: Console text\n", NoExit, WarningBit::ServiceNotStarted},
        {"interactive, nothing to inform", true, false, 0, restartWarning, IDOK, std::nullopt,
         L"Warning: Console text\n", NoExit, WarningBit::RestartRecommended},
        {"interactive with -force: no inform box", true, true, 0, serviceWarning, IDOK, std::nullopt,
         L"Warning: Console text\n", NoExit, WarningBit::ServiceNotStarted},
        {"interactive, aborting warning answered Yes", true, false, 8, serviceWarning, IDYES,
         Box{L"Ask text." + question, L"Title", yesNo}, L"Warning: Console text\n", NoExit,
         WarningBit::ServiceNotStarted},
        {"interactive, aborting warning answered No", true, false, 8, serviceWarning, IDNO,
         Box{L"Ask text." + question, L"Title", yesNo}, L"ERROR: Console text\n" + AbortLines, 908, 0},
    };
    for (const PolicyCase& c : cases)
        RunCase(c);
}

TEST(FailurePolicy, WarningsAccumulate)
{
    // With -force the overridable error in the middle returns and sets its own bit; an abort would
    // throw out of the test.
    PolicyTestState state(false, true, 0);
    testsupport::ConsoleCapture out;
    Warning(WarningBit::RestartRecommended, L"");
    Overridable(ContinueAnywayQuestion, false);
    Warning(WarningBit::ConfigurationNotImported, L"");
    // 16 for the restart, 1 for the forced continue and 4 for the configuration make 21.
    // Overwriting the field instead of adding the bit would leave 4.
    EXPECT_EQ(InstallerState().warnings, 21u);
}

} // namespace
