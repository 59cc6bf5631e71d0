// Running in-memory dialogs: results, the window property, handler exceptions, dialog units.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdexcept>

#include "ui/DialogUnits.h"
#include "ui/DlgBox.h"
#include "ui/WindowText.h"
#include "UiTestSupport.h"

namespace {

constexpr WORD ButtonId = 300;

// A box with one button; what it saw is recorded.
class ProbeBox : public DlgBox
{
public:
    ProbeBox()
    {
        SetStyle(WS_POPUP | WS_VISIBLE | WS_CAPTION);
        SetFont(L"MS Shell Dlg");
        SetSize(120, 60);
        SetTitle(L"DlgBox probe");
    }
    // Set by a test before Run; makes the button's handler throw instead of ending the dialog.
    bool throwOnCommand = false;
    int prepared = 0;
    HWND window = nullptr;
    bool propertyAtInit = false;
    bool runningAtInit = false;
    bool sawNcDestroy = false;
    // The start values would fail the checks: -1 is not the expected 0, and 0 is not above the
    // lower bounds for x4 and y8. A passing test therefore proves that WM_INITDIALOG filled them
    // in.
    int x0 = -1, y0 = -1, x4 = 0, y8 = 0;

protected:
    // Runs once for each Run, as the counter shows. The items of the previous run must be cleared
    // first, or a second run would add another button with the same id.
    void PrepareTemplate() override
    {
        ++prepared;
        ClearItems();
        DlgBtnTmpl button;
        button.SetStyle(WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON);
        button.SetId(ButtonId);
        button.SetPos(10, 10);
        button.SetSize(50, 14);
        button.SetTitle(L"Press");
        AddItem(button);
    }
    INT_PTR OnMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM) override
    {
        switch (message)
        {
        case WM_INITDIALOG: {
            window = dialog;
            propertyAtInit = GetPropA(dialog, LaunchProperty) != nullptr;
            runningAtInit = IsRunning();
            const DialogUnits units(dialog);
            x0 = units.X(0);
            y0 = units.Y(0);
            x4 = units.X(4);
            y8 = units.Y(8);
            // Posted, not sent, so the click is handled after WM_INITDIALOG has returned. It comes
            // back as WM_COMMAND with ButtonId, which ends the dialog or throws.
            PostMessageW(GetDlgItem(dialog, ButtonId), BM_CLICK, 0, 0);
            return TRUE;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == ButtonId)
            {
                if (throwOnCommand)
                    throw std::runtime_error("handler failed");
                EndDialog(dialog, 77);
            }
            return TRUE;
        // The last message a window receives; seeing it shows that the handler stays connected
        // until the window is gone.
        case WM_NCDESTROY:
            sawNcDestroy = true;
            return 0;
        default:
            return 0;
        }
    }
};

TEST(DlgBox, RunReturnsTheEndDialogValueAndTheWindowCarriesThePropertyMeanwhile)
{
    ProbeBox box;
    EXPECT_EQ(box.Run(), 77);
    EXPECT_EQ(box.prepared, 1);
    EXPECT_TRUE(box.propertyAtInit);
    EXPECT_TRUE(box.runningAtInit);
    EXPECT_TRUE(box.sawNcDestroy);
    EXPECT_FALSE(box.IsRunning());
    EXPECT_FALSE(IsWindow(box.window));
    // Run again: a box runs any number of times in sequence.
    EXPECT_EQ(box.Run(), 77);
    EXPECT_EQ(box.prepared, 2);
}

TEST(DlgBox, DialogUnitsOfZeroAreZeroAndOthersGrowWithTheFont)
{
    ProbeBox box;
    box.Run();
    EXPECT_EQ(box.x0, 0);
    EXPECT_EQ(box.y0, 0);
    // 4 horizontal units are one average character width, 8 vertical units one character height.
    EXPECT_GT(box.x4, 3);
    EXPECT_GT(box.y8, 8);
}

TEST(DlgBox, AHandlerExceptionEndsTheDialogAndReachesTheCallerOfRun)
{
    ProbeBox box;
    box.throwOnCommand = true;
    EXPECT_THROW(box.Run(), std::runtime_error);
    // The handle was stored in WM_INITDIALOG, so the exception came from a dialog that really
    // opened and not from a failed start.
    EXPECT_NE(box.window, nullptr);
    EXPECT_FALSE(IsWindow(box.window));
    EXPECT_FALSE(box.IsRunning());
    // The box stays usable.
    box.throwOnCommand = false;
    EXPECT_EQ(box.Run(), 77);
}

// A template the dialog manager rejects (an item of a class that does not exist).
class BrokenBox : public DlgBox
{
protected:
    void PrepareTemplate() override
    {
        SetStyle(WS_POPUP);
        DlgItemTmpl item;
        item.SetStyle(WS_CHILD);
        // No window class of this name is registered, so this control cannot be created and the
        // creation of the whole dialog fails with it.
        item.SetClassName(L"TnNoSuchWindowClass");
        AddItem(item);
    }
};

TEST(DlgBox, RunReturnsMinusOneWhenTheDialogCannotBeCreated)
{
    BrokenBox box;
    EXPECT_EQ(box.Run(), -1);
    EXPECT_FALSE(box.IsRunning());
}

// In a child run: a box destroyed while its window still exists.
class DestroyedWhileOpen : public DlgBox
{
protected:
    INT_PTR OnMessage(HWND, UINT message, WPARAM, LPARAM) override
    {
        if (message == WM_INITDIALOG)
            delete this;
        return 0;
    }
};

TEST(DlgBoxChild, DestroyedWhileOpen)
{
    wchar_t mode[16] = {};
    // Without the variable the call returns 0 and the test skips itself, so an ordinary run of the
    // whole program does not abort here.
    if (!GetEnvironmentVariableW(uitest::ChildModeVariable, mode, 16))
        GTEST_SKIP() << "runs only as the child of DlgBox tests";
    // On the heap because the handler deletes it; there must be no second delete after Run.
    auto* box = new DestroyedWhileOpen;
    box->SetStyle(WS_POPUP);
    box->Run();
}

TEST(DlgBox, DestroyingABoxWithAWindowFailsTheRuntimeAssertion)
{
    // Starts this test program again with a filter for the one child test and the variable that
    // unlocks it. The abort then ends the child process, while the parent reads its exit code and
    // output.
    uitest::ChildProcess child(uitest::SelfWithFilter("DlgBoxChild.DestroyedWhileOpen"), uitest::ChildModeVariable,
                               L"1");
    ASSERT_TRUE(child.Started());
    EXPECT_EQ(child.Wait(), 3u); // abort()
    EXPECT_NE(child.Output().find("!IsRunning()"), std::string::npos) << child.Output();
    EXPECT_NE(child.Output().find("WindowsExt"), std::string::npos) << child.Output();
    EXPECT_NE(child.Output().find("1925"), std::string::npos) << child.Output();
}

TEST(WindowText, EmptyTextAndTextOfAWindow)
{
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // The old content must be replaced even when the window text is empty. A length of zero is a
    // valid answer, not a failure.
    std::wstring text = L"old";
    EXPECT_TRUE(GetWindowTextOf(window, text));
    EXPECT_EQ(text, L"");
    SetWindowTextW(window, L"Some text");
    EXPECT_TRUE(GetWindowTextOf(window, text));
    EXPECT_EQ(text, L"Some text");
    DestroyWindow(window);
    // The handle no longer names a window, and this is the case that must be reported as false.
    EXPECT_FALSE(GetWindowTextOf(window, text));
}

} // namespace
