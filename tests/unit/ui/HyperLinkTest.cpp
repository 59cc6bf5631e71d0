// Hyperlinks: activation by mouse and keyboard, a press moved off the text, URLs opened, the tooltip.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <string>

#include "ui/OpenUrl.h"
#include "ui/SubWnd_HyperLink.h"
#include "testsupport/MachineRead.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestEnv.h"
#include "UiTestSupport.h"

namespace {

constexpr int LinkId = 500;

// What the parent window received: the number of WM_COMMAND messages and the parameters of the
// latest one.
struct CommandLog
{
    int commands = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};
// A window procedure gets no pointer to the fixture, so the log is reached through this global. It
// is set before the parent window is created and cleared after it is destroyed; while it is null,
// commands are not recorded.
CommandLog* g_log = nullptr;

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && g_log)
    {
        ++g_log->commands;
        g_log->wParam = wParam;
        g_log->lParam = lParam;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Handles what is waiting in the queue and returns as soon as it is empty, so it does not block.
void Pump()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Packs client coordinates as mouse messages carry them, x in the low word and y in the high word.
LPARAM Point(int x, int y)
{
    return MAKELPARAM(x, y);
}

// Gives each test a fresh parent window with one static control, on which Attach puts the link
// under test. The tests then send input messages to the control and read the link's state and the
// parent's log.
class HyperLinkTest : public testing::Test
{
protected:
    void SetUp() override
    {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &ParentProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"TnLinkParent";
        windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        // Runs for each test in the same process. Later registrations fail because the class
        // already exists, which does no harm, so the result is not looked at.
        RegisterClassW(&windowClass);
        g_log = &log;
        parent = CreateWindowExW(0, L"TnLinkParent", L"Link parent", WS_POPUP | WS_VISIBLE, 100, 100, 300, 100, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(parent, nullptr);
        // For a child window the menu parameter carries the control id, here the 500 that the
        // parent later finds in wParam.
        control = CreateWindowExW(0, L"STATIC", L"Show the package contents", WS_CHILD | WS_VISIBLE, 10, 10, 250, 20,
                                  parent, reinterpret_cast<HMENU>(LinkId), GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(control, nullptr);
    }
    void TearDown() override
    {
        // Destroys the child control too, so it needs no call of its own.
        DestroyWindow(parent);
        g_log = nullptr;
    }
    // Keeps a reference in the fixture so that the tests can query the link later. The control is
    // then painted at once and the queue emptied, so the tests start from a drawn link. A failed
    // assertion here leaves Attach but not the calling test.
    void Attach(SubWnd_HyperLink* link)
    {
        this->link = link;
        ASSERT_TRUE(AttachSubWnd(control, this->link));
        RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        Pump();
    }
    POINT TextCentre() const
    {
        const RECT& text = link->TextRect();
        return {(text.left + text.right) / 2, (text.top + text.bottom) / 2};
    }
    // Sends the whole sequence of a real click, starting with the move onto the spot. SendMessageW
    // returns after the message was handled, so callers can check the log straight away.
    void Click(POINT at)
    {
        SendMessageW(control, WM_MOUSEMOVE, 0, Point(at.x, at.y));
        SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, Point(at.x, at.y));
        SendMessageW(control, WM_LBUTTONUP, 0, Point(at.x, at.y));
    }

    CommandLog log;
    HWND parent = nullptr;
    HWND control = nullptr;
    RefPtr<SubWnd_HyperLink> link;
};

TEST_F(HyperLinkTest, AttachingMakesTheStaticNotifyAndMeasuresTheText)
{
    Attach(new SubWnd_HyperLink(L"Show the list", L""));
    // Without SS_NOTIFY a static control is transparent to the mouse and would get no clicks.
    EXPECT_TRUE(GetWindowLongPtrW(control, GWL_STYLE) & SS_NOTIFY);
    const RECT& text = link->TextRect();
    EXPECT_GT(text.right - text.left, 20);
    EXPECT_LT(text.right - text.left, 250); // the text, not the whole control
    EXPECT_GT(text.bottom - text.top, 5);
    ASSERT_NE(link->Tooltip(), nullptr);
    EXPECT_EQ(SendMessageW(link->Tooltip(), TTM_GETTOOLCOUNT, 0, 0), 1);
}

TEST_F(HyperLinkTest, AClickOnALinkWithoutUrlSendsItsIdToTheParentAndMarksItVisited)
{
    Attach(new SubWnd_HyperLink(L"Show the list", L""));
    Click(TextCentre());
    EXPECT_EQ(log.commands, 1);
    // The high word is the notification code, and STN_CLICKED is 0, so the whole parameter equals
    // the id.
    EXPECT_EQ(log.wParam, WPARAM(LinkId));
    EXPECT_EQ(log.lParam, reinterpret_cast<LPARAM>(control));
    EXPECT_TRUE(link->IsVisited());
    EXPECT_FALSE(link->IsPressed());
    // A capture left behind would keep sending the mouse input of this thread to the control.
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(HyperLinkTest, PressingMovingOffAndReleasingDoesNotActivate)
{
    Attach(new SubWnd_HyperLink(L"Show the list", L""));
    const POINT on = TextCentre();
    SendMessageW(control, WM_MOUSEMOVE, 0, Point(on.x, on.y));
    EXPECT_TRUE(link->IsHot());
    SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, Point(on.x, on.y));
    EXPECT_TRUE(link->IsPressed());
    // Five pixels to the right of the text, at the same height: beside the link but not beside its
    // centre line.
    const POINT off{link->TextRect().right + 5, on.y};
    SendMessageW(control, WM_MOUSEMOVE, MK_LBUTTON, Point(off.x, off.y));
    EXPECT_FALSE(link->IsHot());
    SendMessageW(control, WM_LBUTTONUP, 0, Point(off.x, off.y));
    // Both the press and the release must be on the text; the press alone was, so nothing is sent
    // and the link stays unvisited.
    EXPECT_EQ(log.commands, 0);
    EXPECT_FALSE(link->IsVisited());
    EXPECT_FALSE(link->IsPressed());
}

TEST_F(HyperLinkTest, APressBesideTheTextIsNoPress)
{
    Attach(new SubWnd_HyperLink(L"Show the list", L""));
    // Here the press itself misses the text, so the release in the same place has nothing to
    // complete.
    const POINT beside{link->TextRect().right + 5, TextCentre().y};
    Click(beside);
    EXPECT_FALSE(link->IsPressed());
    EXPECT_EQ(log.commands, 0);
}

TEST_F(HyperLinkTest, TheCursorIsAHandOverTheTextAndAnArrowBesideIt)
{
    Attach(new SubWnd_HyperLink(L"Show the list", L""));
    const POINT on = TextCentre();
    const POINT beside{link->TextRect().right + 5, on.y};
    // The text comes twice, so the change back from the arrow to the hand is covered too.
    const struct
    {
        POINT at;
        const wchar_t* cursor;
    } cases[] = {{on, IDC_HAND}, {beside, IDC_ARROW}, {on, IDC_HAND}};
    for (const auto& c : cases)
    {
        // Clears the cursor, so the one found below was set by this round and not left over from
        // the last.
        SetCursor(nullptr);
        SendMessageW(control, WM_MOUSEMOVE, 0, Point(c.at.x, c.at.y));
        EXPECT_EQ(
            SendMessageW(control, WM_SETCURSOR, reinterpret_cast<WPARAM>(control), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
            TRUE);
        EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, c.cursor)) << c.at.x;
    }
}

TEST_F(HyperLinkTest, TheSpaceBarActivatesAndFocusIsTracked)
{
    Attach(new SubWnd_HyperLink(L"Show the list", L""));
    // Sent directly to the control, so the result does not depend on whether the test window can
    // get the real keyboard focus.
    SendMessageW(control, WM_SETFOCUS, 0, 0);
    EXPECT_TRUE(link->IsFocused());
    // An ordinary key comes first, to show that the space bar is special and not just any key
    // press.
    SendMessageW(control, WM_KEYDOWN, 'A', 0);
    EXPECT_EQ(log.commands, 0);
    SendMessageW(control, WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(log.commands, 1);
    SendMessageW(control, WM_KILLFOCUS, 0, 0);
    EXPECT_FALSE(link->IsFocused());
}

// The "URL" is a copy of a program that records how it was asked to show itself (tn-show-probe).
class OpenedFile
{
public:
    // The members are initialised before this body runs, so the directory and the target path are
    // ready for the copy.
    OpenedFile() { CopyFileW(testsupport::TestEnv::TestProgram(L"tn-show-probe.exe").c_str(), program.c_str(), FALSE); }
    // The show command the program started with; empty when it did not start.
    std::string WaitForShowCommand() const
    {
        const std::wstring record = program + L".show";
        // Starting a program is asynchronous, so this looks for the record 300 times with 100 ms
        // between, about 30 seconds in all.
        for (int i = 0; i < 300; ++i)
        {
            if (GetFileAttributesW(record.c_str()) != INVALID_FILE_ATTRIBUTES)
                return testsupport::ContentOf(record);
            Sleep(100);
        }
        return {};
    }
    // Must stay declared before program, whose initialiser calls dir.Join. The destructor of dir
    // runs last and takes the copy and its record with it.
    testsupport::TempDir dir;
    const std::wstring program = dir.Join(L"opened.exe");
};

// With COM, as in the installer: the link goes through the desktop shell.
TEST_F(HyperLinkTest, ALinkWithUrlOpensItAndTurnsVisited)
{
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    {
        OpenedFile opened;
        Attach(new SubWnd_HyperLink(opened.program));
        Click(TextCentre());
        EXPECT_EQ(log.commands, 0); // a link with URL does not notify the parent
        EXPECT_TRUE(link->IsVisited());
        // The record holds the number as text, which is why the constant is converted to a string.
        EXPECT_EQ(opened.WaitForShowCommand(), std::to_string(SW_SHOWNORMAL));
    }
    CoUninitialize();
}

TEST(OpenUrl, TheDesktopShellRouteOpensTheFileShownNormally)
{
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    {
        OpenedFile opened;
        EXPECT_EQ(OpenUrlThroughDesktopShell(opened.program), S_OK);
        EXPECT_EQ(opened.WaitForShowCommand(), std::to_string(SW_SHOWNORMAL));
    }
    CoUninitialize();
}

// In a child run, where nothing has initialised COM: the desktop shell cannot be asked.
TEST(OpenUrlChild, WithoutCom)
{
    wchar_t program[MAX_PATH] = {};
    // Here the variable holds the path of the file to open, not just a flag. If it is missing, the
    // call returns 0 and the test is skipped.
    if (!GetEnvironmentVariableW(uitest::ChildModeVariable, program, MAX_PATH))
        GTEST_SKIP() << "runs only as the child of OpenUrl tests";
    // First shows that the shell route really fails in this process, so the file can only have
    // been opened by the fallback inside OpenUrl.
    EXPECT_NE(OpenUrlThroughDesktopShell(program), S_OK);
    OpenUrl(program);
}

TEST(OpenUrl, WhenTheDesktopShellCannotBeAskedShellExecuteOpensTheFile)
{
    OpenedFile opened;
    // A separate process is needed because COM state belongs to a thread, and other tests here
    // initialise COM on theirs. The copied program belongs to the parent, so it outlives the child
    // and its record can be awaited below.
    uitest::ChildProcess child(uitest::SelfWithFilter("OpenUrlChild.WithoutCom"), uitest::ChildModeVariable,
                               opened.program);
    ASSERT_TRUE(child.Started());
    // Exit code 0 means that the expectation inside the child held as well.
    EXPECT_EQ(child.Wait(), 0u) << child.Output();
    EXPECT_EQ(opened.WaitForShowCommand(), std::to_string(SW_SHOWNORMAL));
}

} // namespace
