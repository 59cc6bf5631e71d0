// Driving the windows of another process as a person would, and reading their controls back.
//
//     InteractiveProgram installer(QuoteArgument(TestEnv::InstallerPath()));
//     HWND window = WaitForWindow(installer.ProcessId(), L"#32770", L"Tandrel SSH Server 6.31 Installer");
//     Click(window, 1004);                        // the accept box
//     EXPECT_TRUE(IsEnabled(window, IDOK));
//     PostClick(window, IDOK);                    // opens a modal box: do not wait for the click
//     AnswerMessageBox(installer.ProcessId(), L"Installation completed", L"OK");
//     EXPECT_EQ(installer.Wait(), 0u);
//
// Everything runs under the test harness's virtual display (DISPLAY, see tests/wine/run-test.sh). Pictures
// are taken from Linux (scripts/screenshots.sh): a Unix program started from Wine is not reliably waited for.
// The target is a separate process: list-view items are read through memory allocated in it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "testsupport/ScopedHandles.h"

namespace testsupport {

constexpr DWORD WindowWaitMs = 30000;

// A program started without waiting for it; its standard output and error go to one file that Output()
// reads. Terminated (with what it started) when the object goes and it still runs.
class InteractiveProgram
{
public:
    explicit InteractiveProgram(const std::wstring& commandLine);
    ~InteractiveProgram();
    InteractiveProgram(const InteractiveProgram&) = delete;
    InteractiveProgram& operator=(const InteractiveProgram&) = delete;

    DWORD ProcessId() const { return processId_; }
    bool Running() const;
    // The exit code; throws std::runtime_error after timeoutMs.
    DWORD Wait(DWORD timeoutMs = 180000);
    std::string Output() const;
    std::vector<std::wstring> OutputLines() const;

private:
    std::wstring outputPath_;
    ScopedHandle job_;
    ScopedHandle process_;
    DWORD processId_ = 0;
};

// A visible top-level window of the process (0: any) with this class (null: any) and caption, waiting
// up to timeoutMs; null when none appeared.
HWND FindTopWindow(DWORD processId, const wchar_t* className, const std::wstring& caption,
                   DWORD timeoutMs = WindowWaitMs);
// A visible top-level window of the process that has a child control with exactly this text.
HWND FindTopWindowWithChild(DWORD processId, const std::wstring& childText, DWORD timeoutMs = WindowWaitMs);
// The window that has the keyboard focus in the thread of window (null when none).
HWND FocusOfThread(HWND window);
// Waits until the window is gone (true) or timeoutMs passed.
bool WaitUntilGone(HWND window, DWORD timeoutMs = WindowWaitMs);
// The visible top-level windows of the process, for messages.
std::wstring DescribeWindows(DWORD processId);

std::wstring TextOf(HWND window);
std::wstring TextOf(HWND dialog, int id);
bool IsChecked(HWND dialog, int id);
bool IsEnabled(HWND dialog, int id);
bool IsShown(HWND dialog, int id);
std::wstring ClassOf(HWND window);
// The window's rectangle in screen coordinates, and in the parent's client coordinates.
RECT ScreenRect(HWND window);
RECT RectInParent(HWND control);
SIZE ClientSize(HWND window);

// Clicks and waits until the target has handled the click (only for clicks that open no modal window).
void Click(HWND dialog, int id);
// Clicks without waiting: for a click after which the target shows a modal window or ends.
void PostClick(HWND dialog, int id);
// A left click at a point of the control's client area, posted (for a hyperlink that opens a modal window).
void PostClickAt(HWND control, POINT point);
// Replaces the text of an edit as typing would; the parent receives EN_CHANGE before this returns.
void Type(HWND dialog, int id, const std::wstring& text);
// A key pressed in the window with the focus of the target's thread: WM_KEYDOWN, WM_CHAR, WM_KEYUP.
void PressKey(HWND dialog, WORD virtualKey);
// The close box (WM_SYSCOMMAND SC_CLOSE), posted.
void PressCloseBox(HWND window);
void ResizeWindow(HWND window, int width, int height);
// The caption's maximise and restore buttons (WM_SYSCOMMAND SC_MAXIMIZE / SC_RESTORE), handled on return.
void MaximiseWindow(HWND window);
void RestoreWindow(HWND window);

// A list-view control of another process.
struct ListRow
{
    std::wstring text; // column 0
    std::wstring subText; // column 1
    bool selected = false;
};
std::vector<ListRow> ListRows(HWND list);
// Clicks a row as the mouse would (a left click at the row's middle).
void ClickListRow(HWND list, int row);
// Whether the row is painted in the system's highlight colour, as a person sees it on the screen.
bool IsRowPaintedHighlighted(HWND list, int row);
// The row's rectangle in screen coordinates, and the width of a column.
RECT ListRowScreenRect(HWND list, int row);
int ListColumnWidth(HWND list, int column);

// A message box or dialog of the process with that caption; clicks the button whose text, without the '&'
// of its access key, is buttonText. Throws std::runtime_error when the box or the button is not there.
void AnswerMessageBox(DWORD processId, const std::wstring& caption, const std::wstring& buttonText,
                      DWORD timeoutMs = WindowWaitMs);
// The static texts of a message box, joined by line ends.
std::wstring MessageBoxText(HWND box);
// Button texts of a dialog, in child order, without access-key ampersands.
std::vector<std::wstring> ButtonTexts(HWND dialog);
// The child button whose text without '&' is text; null when none.
HWND FindButton(HWND dialog, const std::wstring& text);

// Sends the message with a string copied into the target process as lParam (for messages the system
// does not marshal, such as a folder picker's BFFM_SETSELECTIONW).
LRESULT SendWithRemoteString(HWND window, UINT message, WPARAM wParam, const std::wstring& text);

} // namespace testsupport
