/*
 * Checks that whatever ends a run becomes an exit code with fitting output: a normal return,
 * SilentExit, a usage error, other exceptions, a failed assertion or an access violation. RunCase
 * executes one table row with fresh state, a box seam that answers OK and captured output. Endings
 * that need preparation or a looser text match have tests of their own.
 */
#include "foundation/Assert.h"
#include "foundation/StructuredException.h"
#include "core/ReturnCodeText.h"
#include "core/SilentExit.h"
#include "installer/CmdLine.h"
#include "installer/HelpTexts.h"
#include "installer/OutermostHandling.h"
#include "testsupport/ConsoleCapture.h"
#include "testsupport/ImportSeam.h"
#include "testsupport/MessageBoxSeam.h"
#include "PolicyTestState.h"

#include <gtest/gtest.h>
#include <functional>
#include <stdexcept>

using testsupport::ImportHook;
using testsupport::MessageBoxSeam;

namespace {

struct OutermostCase
{
    const char* name;
    bool interactive;
    std::function<void()> run;
    DWORD exitCode;
    std::wstring output;
    std::wstring boxText; // empty: no box
};

void RunCase(const OutermostCase& c)
{
    SCOPED_TRACE(c.name);
    PolicyTestState state(c.interactive, false, 0);
    MessageBoxSeam boxes(IDOK);
    testsupport::ConsoleCapture out;
    EXPECT_EQ(RunWithOutermostHandling(c.run), c.exitCode);
    EXPECT_EQ(out.PlainText(), c.output);
    if (c.boxText.empty())
    {
        EXPECT_TRUE(boxes.Calls().empty());
        return;
    }
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].owner, nullptr);
    EXPECT_EQ(boxes.Calls()[0].text, c.boxText);
    EXPECT_EQ(boxes.Calls()[0].caption, L"Exception");
    EXPECT_EQ(boxes.Calls()[0].flags, static_cast<UINT>(MB_ICONERROR));
}

// The pointer and its target are both volatile, so the compiler has to perform the read in
// FaultingRun and cannot treat the null as known.
volatile int* volatile g_nullPointer = nullptr;
volatile int g_sink = 0;

// Leaves a trace in g_sink when its destructor runs, which shows that the stack was unwound.
struct Rollback
{
    ~Rollback() { g_sink = 1; }
};

// GCC normally assumes that a memory read cannot throw and may drop the cleanup of undo;
// non-call-exceptions keeps it. The fault comes before the assignment, so g_sink becomes 1 only
// through the destructor.
__attribute__((noinline, optimize("non-call-exceptions"))) void FaultingRun()
{
    Rollback undo;
    g_sink = *g_nullPointer;
}

std::wstring Lines(std::wstring_view text)
{
    return std::wstring(text) + L"\n";
}

TEST(OutermostHandling, EachWayTheRunEnds)
{
    // Error exceptions give 150 and, in interactive mode, a box with the console text minus
    // "ERROR: ". A usage error gives 210 and no box even there. The number 100000 is printed in
    // hexadecimal, as 0x000186A0.
    const OutermostCase cases[] = {
        {"normal end returns the warnings", false, [] { InstallerState().warnings = 17; }, 17, L"", L""},
        {"SilentExit prints nothing", true, [] { throw SilentExit{107}; }, 107, L"", L""},
        {"SilentExit 200 prints the help", false, [] { throw SilentExit{200}; }, 200, Lines(HelpText()), L""},
        {"SilentExit 201 prints the return codes", false, [] { throw SilentExit{201}; }, 201, Lines(ReturnCodeText()),
         L""},
        {"SilentExit 210 prints the usage", false, [] { throw SilentExit{210}; }, 210, Lines(UsageText()), L""},
        {"usage error", true, [] { throw CmdLine::Err(L"Unknown option '-x'."); }, 210,
         L"Unknown option '-x'.\n\n" + Lines(UsageText()), L""},
        {"WException unattended", false, [] { throw InstallError(L"It broke."); }, 150,
         L"ERROR: Exception caught: It broke.\n", L""},
        {"WException interactive", true, [] { throw SystemError(L"", 100000); }, 150,
         L"ERROR: Exception caught: Windows error 0x000186A0.\n", L"Exception caught: Windows error 0x000186A0."},
        {"std::exception", true, [] { throw std::runtime_error("boom"); }, 150, L"ERROR: std::exception caught: boom\n",
         L"std::exception caught: boom"},
        {"anything else", true, [] { throw 42; }, 150, L"ERROR: Unrecognized exception caught\n",
         L"Unrecognized exception caught"},
    };
    for (const OutermostCase& c : cases)
        RunCase(c);
}

TEST(OutermostHandling, AssertionEndsTheRunWith150AndTheReport)
{
    PolicyTestState state(false, false, 0);
    testsupport::ConsoleCapture out;
    EXPECT_EQ(RunWithOutermostHandling([] { TN_ASSERT(2 < 1); }), 150u);
    const std::wstring text = out.PlainText();
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the text begins with this prefix.
    EXPECT_EQ(text.rfind(L"ERROR: Exception caught: Assertion failed in module '", 0), 0u) << text;
    EXPECT_NE(text.find(L"\n2 < 1\n"), std::wstring::npos) << text;
}

TEST(OutermostHandling, AccessViolationRollsBackAndEndsWith150)
{
    // Has to come before the run: it turns the access violation into a C++ exception that the
    // outermost handler can catch.
    InstallStructuredExceptionTranslator();
    PolicyTestState state(false, false, 0);
    testsupport::ConsoleCapture out;
    g_sink = 0;
    EXPECT_EQ(RunWithOutermostHandling(&FaultingRun), 150u);
    EXPECT_EQ(g_sink, 1);
    EXPECT_EQ(out.PlainText(), L"ERROR: std::exception caught: EXCEPTION_ACCESS_VIOLATION\n");
}

int WINAPI FailingMultiByteToWideChar(UINT, DWORD, LPCCH, int, LPWSTR, int)
{
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
}

TEST(OutermostHandling, UnconvertibleStdExceptionTextStillEndsWith150)
{
    PolicyTestState state(false, false, 0);
    testsupport::ConsoleCapture out;
    {
        // The block removes the hook before the captured output is read, so that reading uses the
        // real function.
        ImportHook<decltype(&::MultiByteToWideChar)> hook("MultiByteToWideChar", &FailingMultiByteToWideChar);
        EXPECT_EQ(RunWithOutermostHandling([] { throw std::runtime_error("text"); }), 150u);
    }
    // The failed conversion raises an exception of its own, whose message takes the place of
    // "text".
    EXPECT_EQ(out.PlainText(), L"ERROR: Exception caught: Narrow-to-wide conversion failed\n");
}

} // namespace
