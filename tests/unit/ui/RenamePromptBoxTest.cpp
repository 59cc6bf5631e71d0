// The rename prompt as a person answers it: the real box in a program of its own, its buttons clicked
// from this process.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "upgrade/RenamePrompt.h"
#include "ui/RenamePromptBox.h"
#include "ui/WindowText.h"
#include "testsupport/TestEnv.h"
#include "UiTestSupport.h"

namespace {

// Runs a separate program that shows the rename prompt, finds its window by process id and
// caption, and answers it with posted messages. The failure text travels on the command line and
// has to come back inside the box's text. The program's exit code is the answer, so a test posts
// its message first and then waits for the program to end.
const std::wstring Failure = L"MoveFileEx() failed: Windows error 32: The process cannot access the file.";

struct Prompt
{
    // Members are initialised in the order of their declaration, and window needs the program's
    // id, so program has to stay first. The quotes keep the failure text, which has spaces, one
    // argument.
    uitest::ChildProcess program{L"\"" + testsupport::TestEnv::TestProgram(L"tn-rename-prompt.exe") + L"\" \"" +
                                 Failure + L"\""};
    HWND window = uitest::WaitForWindow(program.Id(), std::wstring(RenamePromptText::Caption));
};

TEST(RenamePromptBox, ShowsTheCaptionTheWarningTheTextAndThreeButtons)
{
    Prompt prompt;
    ASSERT_NE(prompt.window, nullptr);
    std::wstring text;
    ASSERT_TRUE(GetWindowTextOf(GetDlgItem(prompt.window, MsgBoxRchEdt2::ItemId), text));
    // The rich edit gives paragraph ends back as carriage return and line feed.
    std::wstring expected;
    for (wchar_t c : std::wstring(RenamePromptText::Text) + Failure + std::wstring(RenamePromptText::TextEnd))
        expected += c == L'\n' ? std::wstring(L"\r\n") : std::wstring(1, c);
    EXPECT_EQ(text, expected);
    EXPECT_NE(GetDlgItem(prompt.window, MsgBoxStc::ItemId), nullptr);
    const struct
    {
        int id;
        const wchar_t* text;
    } buttons[] = {{2, L"Abort"}, {10, L"Retry"}, {11, L"Reboot Windows"}};
    // Starting from zero, the first button also has to lie to the right of the box's left edge.
    RECT previous{};
    for (const auto& b : buttons)
    {
        const HWND button = GetDlgItem(prompt.window, b.id);
        ASSERT_NE(button, nullptr) << b.id;
        std::wstring label;
        GetWindowTextOf(button, label);
        EXPECT_EQ(label, b.text);
        RECT rect = uitest::ClientRectOf(prompt.window, button);
        EXPECT_GT(rect.left, previous.right) << b.text; // left to right, apart
        previous = rect;
    }
    PostMessageW(GetDlgItem(prompt.window, 2), BM_CLICK, 0, 0);
    EXPECT_EQ(prompt.program.Wait(), 2u);
}

TEST(RenamePromptBox, EachButtonEscapeAndCloseGiveTheirAnswer)
{
    const struct
    {
        const char* name;
        // For the button rows this is the control's id as well as the expected exit code; for the
        // last two it is the exit code alone.
        int answer;
        bool isButton;
        UINT message;
        WPARAM wParam;
    } cases[] = {
        {"Abort", RenamePromptAnswer::Abort, true, BM_CLICK, 0},
        {"Retry", RenamePromptAnswer::Retry, true, BM_CLICK, 0},
        {"Reboot Windows", RenamePromptAnswer::RebootWindows, true, BM_CLICK, 0},
        {"Escape", RenamePromptAnswer::Abort, false, WM_KEYDOWN, VK_ESCAPE},
        {"Close", RenamePromptAnswer::Abort, false, WM_SYSCOMMAND, SC_CLOSE},
    };
    for (const auto& c : cases)
    {
        // An answer ends the program, so each case starts its own.
        Prompt prompt;
        ASSERT_NE(prompt.window, nullptr) << c.name;
        // A click goes to the button itself, the key to the Retry button as if that had the focus,
        // and the close command to the box.
        if (c.isButton)
            PostMessageW(GetDlgItem(prompt.window, c.answer), c.message, c.wParam, 0);
        else if (c.message == WM_KEYDOWN)
            PostMessageW(GetDlgItem(prompt.window, RenamePromptAnswer::Retry), c.message, c.wParam, 0x00010001);
        else
            PostMessageW(prompt.window, c.message, c.wParam, 0);
        EXPECT_EQ(prompt.program.Wait(), DWORD(c.answer)) << c.name;
    }
}

} // namespace
