// Message boxes as they open: items, layout, placement, and how they end.
#include <gtest/gtest.h>

#include <windows.h>
#include <richedit.h>

#include <string>

#include "ui/GdiScope.h"
#include "ui/MsgBox.h"
#include "ui/NonClientMetrics.h"
#include "ui/WindowGeometry.h"
#include "UiTestSupport.h"

namespace {

using uitest::BoxLayout;
using uitest::Inside;
using uitest::InspectedMsgBox;
using uitest::Overlap;
using uitest::RunAndRead;

// Adds the usual pair. The second button has id IDCANCEL, which matters for Escape: a box with it
// closes on that key even when Close is removed.
void AddButtons(MsgBox& box)
{
    box.buttons.push_back(MsgBoxBtn(IDOK, L"OK", 50, 14));
    box.buttons.push_back(MsgBoxBtn(IDCANCEL, L"Cancel", 50, 14));
}

// What every layout must hold: controls inside the client area and apart from each other, the text tall
// enough for itself, the window inside the work area.
void ExpectSoundLayout(const BoxLayout& layout)
{
    std::vector<RECT> controls = layout.buttons;
    controls.push_back(layout.textRect);
    // Icon and check box are optional; their rectangles take part only when the control exists.
    if (layout.icon)
        controls.push_back(layout.iconRect);
    if (layout.checkBox)
        controls.push_back(layout.checkBoxRect);
    for (size_t i = 0; i < controls.size(); ++i)
    {
        EXPECT_TRUE(Inside(controls[i], layout.client)) << "control " << i;
        // Starting at i + 1 compares each pair once and no control with itself; four controls give
        // six pairs.
        for (size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(Overlap(controls[i], controls[j])) << "controls " << i << " and " << j;
    }
    EXPECT_GE(Height(layout.textRect), layout.requiredTextHeight);
    EXPECT_TRUE(Inside(layout.window, layout.workArea));
}

TEST(MsgBox, DefaultsAndItemList)
{
    MsgBox box;
    EXPECT_EQ(box.Style(), 0x90C800C0u);
    EXPECT_EQ(box.FaceName(), L"MS Shell Dlg 2");
    EXPECT_EQ(box.PointSize(), 8);
    EXPECT_EQ(box.text.Style(), 0x50000804u);
    EXPECT_EQ(box.text.ExStyle(), 0x20u);
    EXPECT_EQ(box.icon.Style(), 0x50000003u);
    EXPECT_EQ(box.checkBox.Style(), 0x50014003u);
    EXPECT_EQ(box.checkBox.Title(), L"Don't show this dialog again");
    // A default icon item refers to its icon by ordinal, not by name. This is the warning icon of
    // the table in the next test.
    EXPECT_EQ(MsgBoxStc().TitleOrdinal(), 32515);
    EXPECT_FALSE(MsgBoxStc().TitleIsName());
    // The value before any Run. It differs from the -1 of a failed Run and from the button ids, so
    // a box that was not run can be told apart.
    EXPECT_EQ(box.result, -2);
    EXPECT_TRUE(box.showAgain);
}

TEST(MsgBox, TheIconIsAddedUnlessNamedWithAnEmptyName)
{
    // Covers a box without an icon, the default icon and an icon chosen by ordinal. None() is what
    // a new box starts with, so an icon appears only when it is asked for.
    const struct
    {
        const char* name;
        MsgBoxStc icon;
        bool shown;
    } cases[] = {
        {"default box", MsgBoxStc::None(), false},
        {"warning icon", MsgBoxStc(), true},
        {"information icon by ordinal", MsgBoxStc(32516), true},
    };
    for (const auto& c : cases)
    {
        InspectedMsgBox box;
        box.SetTitle(L"Icon case");
        box.icon = c.icon;
        box.text = MsgBoxRchEdt2(L"A message.");
        AddButtons(box);
        const BoxLayout layout = RunAndRead(box);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(layout.icon != nullptr, c.shown);
        if (c.shown)
        {
            EXPECT_EQ(layout.iconRect.left, layout.x7);
            EXPECT_EQ(layout.iconRect.top, layout.y7);
            EXPECT_GT(Width(layout.iconRect), 0);
            // Margin, icon, gap, then text. With x7 = 11, an icon 32 wide and x10 = 15, the text
            // starts at 58; without an icon it starts at the margin, 11.
            EXPECT_EQ(layout.textRect.left, layout.x7 + Width(layout.iconRect) + layout.x10);
        }
        else
        {
            EXPECT_EQ(layout.textRect.left, layout.x7);
        }
        ExpectSoundLayout(layout);
    }
}

TEST(MsgBox, ButtonsFormOneCentredRowAtTheBottom)
{
    InspectedMsgBox box;
    box.SetTitle(L"Buttons");
    box.icon = MsgBoxStc();
    box.text = MsgBoxRchEdt2(L"Two buttons below this text, one taller than the other.");
    box.buttons.push_back(MsgBoxBtn(IDOK, L"OK", 50, 14));
    // Taller than the first on purpose: with equal heights, alignment at the top and at the bottom
    // would look the same.
    box.buttons.push_back(MsgBoxBtn(IDCANCEL, L"Cancel", 60, 20));
    const BoxLayout layout = RunAndRead(box);
    ASSERT_EQ(layout.buttons.size(), 2u);
    const RECT& first = layout.buttons[0];
    const RECT& second = layout.buttons[1];
    EXPECT_EQ(first.bottom, second.bottom); // bottom-aligned
    EXPECT_EQ(second.bottom, layout.client.bottom - layout.y7);
    EXPECT_EQ(second.left, first.right + layout.x5);
    const int rowWidth = second.right - first.left;
    // Compares the free space on the left with that on the right. An odd remainder cannot be
    // halved: a row of 200 in a client width of 301 leaves 50 and 51, hence the tolerance of 1.
    EXPECT_LE(std::abs((first.left - layout.client.left) - (layout.client.right - second.right)), 1) << rowWidth;
    // The row's top lies Y(10) below the text or icon.
    const int contentBottom = std::max(layout.textRect.bottom, layout.iconRect.bottom);
    // The second button is the taller one, so its top is the top of the row.
    EXPECT_EQ(second.top, contentBottom + layout.y10);
    ExpectSoundLayout(layout);
}

TEST(MsgBox, WithoutButtonsThereIsNoRowAndNoGapBelowTheText)
{
    InspectedMsgBox box;
    box.SetTitle(L"No buttons");
    box.text = MsgBoxRchEdt2(L"Nothing to press here.");
    const BoxLayout layout = RunAndRead(box);
    EXPECT_TRUE(layout.buttons.empty());
    EXPECT_EQ(layout.textRect.top, layout.y7);
    // Just the bottom margin follows the text; the gap that would separate it from a button row is
    // missing too.
    EXPECT_EQ(layout.client.bottom, layout.textRect.bottom + layout.y7);
    ExpectSoundLayout(layout);
}

TEST(MsgBox, AShortMessageStaysOnOneLineInANarrowBox)
{
    InspectedMsgBox box;
    box.SetTitle(L"Short");
    box.text = MsgBoxRchEdt2(L"One line of text that fits.");
    AddButtons(box);
    const BoxLayout layout = RunAndRead(box);
    // A second box that differs by one forced line break serves as the measure for the height of a
    // line.
    InspectedMsgBox twoLines;
    twoLines.SetTitle(L"Short");
    twoLines.text = MsgBoxRchEdt2(L"One line of text that fits.\nAnd a second.");
    AddButtons(twoLines);
    const BoxLayout twoLayout = RunAndRead(twoLines);
    // The widening stops at the width of the line: no wider than needed, no second line.
    EXPECT_LT(Width(layout.window), Width(layout.workArea) / 2);
    EXPECT_GT(Height(twoLayout.textRect), Height(layout.textRect));
    // Taller than one line but below three times that height, so the longer message took two lines
    // and did not wrap further.
    EXPECT_LT(Height(twoLayout.textRect), 3 * Height(layout.textRect));
    ExpectSoundLayout(layout);
    ExpectSoundLayout(twoLayout);
}

// So long that even the widest text needs more height than the screen has: the box fills the work area
// and the message scrolls, so the buttons stay within reach.
TEST(MsgBox, AMessageTallerThanTheWorkAreaScrollsInsideABoxThatFitsTheScreen)
{
    std::wstring message;
    for (int i = 0; i < 150; ++i)
        message += L"Paragraph " + std::to_wstring(i) +
                   L" of a message far too long for any screen, with enough words in it to fill a wide line "
                   L"of text and then some more words to wrap onto the next line again.\n";
    InspectedMsgBox box;
    box.SetTitle(L"Long message");
    box.icon = MsgBoxStc();
    box.text = MsgBoxRchEdt2(message);
    AddButtons(box);
    LONG_PTR textStyle = 0;
    SCROLLINFO scroll{};
    scroll.cbSize = sizeof scroll;
    // The range and the page size are enough to tell whether there is something to scroll; the
    // position is not needed.
    scroll.fMask = SIF_RANGE | SIF_PAGE;
    BoxLayout layout;
    // RunAndRead returns the layout alone. The style and the scroll range of the text control have
    // to be read while the dialog is open, so this test supplies its own callback.
    box.onOpen = [&](HWND dialog) {
        layout = uitest::ReadLayout(dialog, box);
        const HWND text = GetDlgItem(dialog, MsgBoxRchEdt2::ItemId);
        textStyle = GetWindowLongPtrW(text, GWL_STYLE);
        GetScrollInfo(text, SB_VERT, &scroll);
        // Ends the box. No button here has the id 1000, so this cannot be mistaken for a real
        // choice. Being posted, it is handled after the callback has finished.
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(1000, BN_CLICKED), 0);
    };
    box.Run();
    EXPECT_TRUE(Inside(layout.window, layout.workArea));
    EXPECT_GT(Width(layout.window), Width(layout.workArea) * 3 / 4); // widened as far as it helps
    EXPECT_GT(Height(layout.window), Height(layout.workArea) * 9 / 10);
    EXPECT_TRUE(textStyle & WS_VSCROLL);
    // The reverse of what ExpectSoundLayout demands, which is why that check is not used here: the
    // text does not fit its control and has to scroll.
    EXPECT_GT(layout.requiredTextHeight, Height(layout.textRect));
    // nMax belongs to the range, so its length is nMax - nMin + 1. A range of 0 to 999 with a page
    // of 600 has 1000 units, more than a page, and can be scrolled.
    EXPECT_GT(scroll.nMax - scroll.nMin + 1, int(scroll.nPage))
        << scroll.nMin << " " << scroll.nMax << " " << scroll.nPage;
    for (const RECT& button : layout.buttons)
        EXPECT_TRUE(Inside(button, layout.client));
}

TEST(MsgBox, ACaptionLongerThanTheMessageWidensTheBoxToTheCaption)
{
    const std::wstring caption = L"A caption that is very much longer than the message of this box";
    InspectedMsgBox box;
    box.SetTitle(caption);
    box.text = MsgBoxRchEdt2(L"Short.");
    const BoxLayout layout = RunAndRead(box);

    NONCLIENTMETRICSW metrics;
    ASSERT_TRUE(ReadNonClientMetrics(metrics));
    // Measures the caption independently of the box, on the screen's device context and with the
    // font Windows uses for title bars. The font must be selected before the measurement, or the
    // context's default font would be measured. Locals are destroyed in reverse order, so the
    // selection goes before the font, and the font before the context.
    AutoGetDC dc(nullptr);
    AutoFont font(metrics.lfCaptionFont);
    AutoSelectObject select(dc.Get(), font.Get());
    SIZE extent{};
    GetTextExtentPoint32W(dc.Get(), caption.c_str(), int(caption.size()), &extent);
    // The caption text needs room beside a title bar button, whose width is iCaptionWidth.
    EXPECT_GE(Width(layout.client), extent.cx + metrics.iCaptionWidth + 7);
    // The box is wider than its text and both margins, so the caption and not the message decided
    // the width.
    EXPECT_GT(Width(layout.client), Width(layout.textRect) + 2 * layout.x7);
    ExpectSoundLayout(layout);
}

TEST(MsgBox, TheCheckBoxBandLiesBelowTheButtonsAndTickingItClearsShowAgain)
{
    InspectedMsgBox box;
    box.SetTitle(L"Check box");
    box.text = MsgBoxRchEdt2(L"Shown with the check box.");
    AddButtons(box);
    box.checkBoxShown = true;
    BoxLayout layout;
    box.onOpen = [&](HWND dialog) {
        layout = uitest::ReadLayout(dialog, box);
        // Sent, so the box is ticked before the click on OK below is even queued. Were OK handled
        // first, the tick would come too late to affect showAgain.
        SendDlgItemMessageW(dialog, MsgBoxChkBx::ItemId, BM_CLICK, 0, 0);
        PostMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    };
    EXPECT_EQ(box.Run(), IDOK);
    EXPECT_FALSE(box.showAgain);
    ASSERT_NE(layout.checkBox, nullptr);
    EXPECT_EQ(layout.checkBoxRect.left, layout.x7);
    EXPECT_EQ(layout.checkBoxRect.bottom, layout.client.bottom - layout.y7);
    EXPECT_EQ(Height(layout.checkBoxRect), layout.y8);
    EXPECT_EQ(layout.checkBoxRect.right, layout.client.right - layout.x7);
    ASSERT_EQ(layout.buttons.size(), 2u);
    // Counted from the bottom: margin, check box, gap, buttons. With x7 and y7 at 11, y8 at 13 and
    // a client height of 200, the check box spans 176 to 189 and the buttons end at 165.
    EXPECT_EQ(layout.buttons[0].bottom, layout.checkBoxRect.top - layout.y7);
    ExpectSoundLayout(layout);
}

TEST(MsgBox, TheBoxIsCentredOnTheWorkArea)
{
    InspectedMsgBox box;
    box.SetTitle(L"Centred");
    box.text = MsgBoxRchEdt2(L"Where am I?");
    AddButtons(box);
    const BoxLayout layout = RunAndRead(box);
    // The difference between the free space on both sides, 0 for an exactly centred box and 1 when
    // the remainder is odd.
    const int horizontal = (layout.window.left - layout.workArea.left) - (layout.workArea.right - layout.window.right);
    const int vertical = (layout.window.top - layout.workArea.top) - (layout.workArea.bottom - layout.window.bottom);
    EXPECT_LE(std::abs(horizontal), 1);
    EXPECT_LE(std::abs(vertical), 1);
}

// Counts the help requests and keeps a copy of the latest one.
struct HelpLog
{
    int requests = 0;
    HELPINFO info{};
};
// Set just by the help test for the length of its Run. While it is null, the parent passes WM_HELP
// on to the default handling.
HelpLog* g_help = nullptr;

LRESULT CALLBACK HelpParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_HELP && g_help)
    {
        ++g_help->requests;
        // Copies the structure, because the pointer in lParam belongs to the sender and need not
        // stay valid after this message.
        g_help->info = *reinterpret_cast<const HELPINFO*>(lParam);
        return TRUE;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A visible parent for as long as the object lives. Further objects register the class again,
// which fails without harm because the first registration is still in force.
class ParentWindow
{
public:
    ParentWindow()
    {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &HelpParentProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"TnHelpParent";
        RegisterClassW(&windowClass);
        window = CreateWindowExW(0, L"TnHelpParent", L"Parent", WS_POPUP | WS_CAPTION | WS_VISIBLE, 60, 80, 500, 400,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    ~ParentWindow() { DestroyWindow(window); }
    HWND window;
};

TEST(MsgBox, TheHelpButtonAsksTheParentForHelpAndTheBoxStaysOpen)
{
    ParentWindow parent;
    HelpLog help;
    g_help = &help;
    InspectedMsgBox box;
    box.SetParent(parent.window);
    box.SetTitle(L"Help");
    box.text = MsgBoxRchEdt2(L"Press Help.");
    box.buttons.push_back(MsgBoxBtn(IDOK, L"OK", 50, 14));
    box.buttons.push_back(MsgBoxBtn(IDHELP, L"Help", 50, 14));
    HWND helpButton = nullptr;
    box.onOpen = [&](HWND dialog) {
        helpButton = GetDlgItem(dialog, IDHELP);
        // Both messages are queued in this order, so the help click is handled while the box is
        // open. If it ended the box, Run would return IDHELP and not the 1000 of the second
        // message.
        PostMessageW(helpButton, BM_CLICK, 0, 0);
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(1000, BN_CLICKED), 0);
    };
    EXPECT_EQ(box.Run(), 1000);
    g_help = nullptr;
    EXPECT_EQ(help.requests, 1);
    // The request must look like one for a control: type, id and handle all point to the Help
    // button, so the parent can tell what was asked about.
    EXPECT_EQ(help.info.iContextType, HELPINFO_WINDOW);
    EXPECT_EQ(help.info.iCtrlId, IDHELP);
    EXPECT_EQ(help.info.hItemHandle, helpButton);
}

TEST(MsgBox, WithAParentTheBoxIsCentredOnIt)
{
    ParentWindow parent;
    InspectedMsgBox box;
    box.SetParent(parent.window);
    box.SetTitle(L"Centred on the parent");
    box.text = MsgBoxRchEdt2(L"Over the parent.");
    AddButtons(box);
    const BoxLayout layout = RunAndRead(box);
    RECT parentRect{};
    GetWindowRect(parent.window, &parentRect);
    // The sum of two opposite edges is twice the centre, which avoids halving. The parent spans 60
    // to 560, sum 620; a box 200 wide is centred at 210 to 410, also 620. The tolerance of 2
    // therefore stands for one pixel.
    EXPECT_LE(std::abs((layout.window.left + layout.window.right) - (parentRect.left + parentRect.right)), 2);
    EXPECT_LE(std::abs((layout.window.top + layout.window.bottom) - (parentRect.top + parentRect.bottom)), 2);
}

// How a box ends: what is sent to it, and what it returns.
enum class Action
{
    Escape,
    SystemClose,
    ClickId2,
    HelpButton
};

// One way to try to end a box, with the two settings that decide whether it works.
struct EndCase
{
    const char* name;
    bool closeAllowed;
    bool hasCancelButton;
    Action action;
    int expected; // 1000: the box stayed open (ended afterwards by the test)
};

// Builds a box for the case, carries out its action once the box is open and returns what Run
// returned. The closing message with 1000 is queued last, so getting 1000 back means that the
// action left the box open, and the test cannot hang.
int RunWith(const EndCase& c)
{
    InspectedMsgBox box;
    box.SetTitle(L"Ending");
    box.text = MsgBoxRchEdt2(L"How does it end?");
    box.buttons.push_back(MsgBoxBtn(IDOK, L"OK", 50, 14));
    if (c.hasCancelButton)
        box.buttons.push_back(MsgBoxBtn(IDCANCEL, L"Cancel", 50, 14));
    box.closeAllowed = c.closeAllowed;
    box.onOpen = [&](HWND dialog) {
        switch (c.action)
        {
        // The dialog loop turns Escape into a WM_COMMAND with id IDCANCEL, whether or not a
        // control with that id exists. The box has to decide what it means.
        case Action::Escape:
            // As the keyboard delivers it: to the control with the focus, through the dialog's loop.
            PostMessageW(GetDlgItem(dialog, IDOK), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
            PostMessageW(GetDlgItem(dialog, IDOK), WM_KEYUP, VK_ESCAPE, 0xC0010001);
            break;
        case Action::SystemClose:
            // The command that the Close entry of the system menu sends.
            PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        case Action::ClickId2:
            // The id says Cancel but the handle is that of the OK button, so the command claims to
            // come from a control that does not carry this id.
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
            break;
        case Action::HelpButton:
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDHELP, BN_CLICKED), 0);
            break;
        }
        // Queued after the action: ends a box that is still open.
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(1000, BN_CLICKED), 0);
    };
    const int result = box.Run();
    // The field and the return value must agree, whichever way the box ended.
    EXPECT_EQ(box.result, result);
    return result;
}

TEST(MsgBox, EscapeCloseAndCancel)
{
    // The third and fifth cases differ only in the action: both have a Cancel button and no Close.
    // Escape then ends the box, since the button offers the same way out, but the system command
    // does not. In the sixth case the box stays open although Close is allowed, because the
    // command names a sending control and no control has id 2.
    const EndCase cases[] = {
        {"Escape ends with 2", true, false, Action::Escape, IDCANCEL},
        {"Escape with Close removed does nothing", false, false, Action::Escape, 1000},
        {"Escape with a Cancel button ends with 2 even without Close", false, true, Action::Escape, IDCANCEL},
        {"the Close command ends with 2", true, false, Action::SystemClose, IDCANCEL},
        {"the Close command with Close removed does nothing", false, true, Action::SystemClose, 1000},
        {"id 2 from a control without a control of id 2 does nothing", true, false, Action::ClickId2, 1000},
        {"the help button keeps the box open", true, false, Action::HelpButton, 1000},
    };
    for (const EndCase& c : cases)
        EXPECT_EQ(RunWith(c), c.expected) << c.name;
}

TEST(MsgBox, FocusIdGetsTheFocusOtherwiseTheFirstButtonHasIt)
{
    // 0 stands for no choice, and the focus then belongs to the first button, OK. IDCANCEL picks
    // the second, which would not get it by default.
    for (const WORD focusId : {WORD(0), WORD(IDCANCEL)})
    {
        InspectedMsgBox box;
        box.SetTitle(L"Focus");
        box.text = MsgBoxRchEdt2(L"Which button has the focus?");
        AddButtons(box);
        box.focusId = focusId;
        HWND focused = nullptr, expected = nullptr;
        box.onOpen = [&](HWND dialog) {
            expected = GetDlgItem(dialog, focusId ? focusId : IDOK);
            // The focus may still change while the dialog opens, so it is not read here. The
            // posted message brings the box to afterOpen once the queue is being processed.
            PostMessageW(dialog, uitest::AfterOpenMessage, 0, 0);
        };
        // Once the dialog has finished opening.
        box.afterOpen = [&](HWND dialog) {
            focused = GetFocus();
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(1000, BN_CLICKED), 0);
        };
        EXPECT_EQ(box.Run(), 1000);
        EXPECT_EQ(focused, expected) << focusId;
    }
}

TEST(MsgBox, RunFailsWithMinusOneWithoutADialog)
{
    class Unbuildable : public MsgBox
    {
    protected:
        // Adds the regular items first and then one of an unregistered class. A single control
        // that cannot be created makes the whole dialog fail, so Run reports -1 and no box is
        // shown.
        void CreateItems() override
        {
            MsgBox::CreateItems();
            DlgItemTmpl broken;
            broken.SetClassName(L"TnNoSuchWindowClass");
            broken.SetStyle(WS_CHILD);
            AddItem(broken);
        }
    } box;
    EXPECT_EQ(box.Run(), -1);
}

} // namespace
