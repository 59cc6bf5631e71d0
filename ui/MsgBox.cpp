/*
 * Turns the public fields of a message box into dialog items, lays them out when the dialog opens
 * and ends the dialog on a command. CreateItems builds the template; WM_INITDIALOG then runs
 * Layout, which loads the message and measures it. Measuring is a round trip: RequestedHeight asks
 * the rich edit for its size, the answer arrives in OnMessage as EN_REQUESTRESIZE, and
 * m_requestedRect carries it back. Window and controls are sized from that result, and placement
 * comes last. Ways of closing the box meet in End, which records the id in result.
 */
#include "ui/MsgBox.h"

#include <richedit.h>
#include <algorithm>

#include "winsys/WindowsVersion.h"
#include "ui/DialogUnits.h"
#include "ui/GdiScope.h"
#include "ui/NonClientMetrics.h"
#include "ui/RichText.h"
#include "ui/SubWnd_RichView.h"
#include "ui/WindowGeometry.h"

namespace {
constexpr int MarginDlu = 7;
constexpr int IconGapDlu = 10;
constexpr int ButtonGapDlu = 5;
constexpr int ButtonRowGapDlu = 10;
constexpr int CheckBoxHeightDlu = 8;
constexpr int WideningStep = 10;
// Counted in steps: the search gives up after 100 widenings, or 1000 pixels, without a lower
// height.
constexpr int WideningPatience = 100;
const wchar_t* DialogFontName()
{
    return IsAtLeast(CurrentWindowsVersion(), VER_PLATFORM_WIN32_NT, 5, 0) ? L"MS Shell Dlg 2" : L"MS Shell Dlg";
}

// The window width the caption needs: its text, the caption buttons and the margins.
int CaptionMinimumWidth(HWND dialog, const std::wstring& caption)
{
    NONCLIENTMETRICSW metrics;
    // Without metrics there is no minimum, and the other widths decide.
    if (!ReadNonClientMetrics(metrics))
        return 0;
    const LONG_PTR style = GetWindowLongPtrW(dialog, GWL_STYLE);
    const bool toolWindow = (GetWindowLongPtrW(dialog, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0;
    AutoReleaseDC dc(dialog);
    AutoFont font(toolWindow ? metrics.lfSmCaptionFont : metrics.lfCaptionFont);
    SIZE extent{};
    {
        AutoSelectObject select(dc.Get(), font.Get());
        GetTextExtentPoint32W(dc.Get(), caption.c_str(), static_cast<int>(caption.size()), &extent);
    }
    // With only a system menu, a text of 200 and a button width of 30, an ordinary caption needs
    // 200 + 30 + 5 + 2 = 237 pixels.
    int captionButtons = (style & WS_SYSMENU) ? 1 : 0;
    if (!toolWindow && (style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)))
        captionButtons += 2;
    int width = extent.cx + (toolWindow ? metrics.iSmCaptionWidth : metrics.iCaptionWidth) * captionButtons;
    if (!toolWindow)
        width += captionButtons == 0 ? 10 : 5;
    return width + 2;
}
} // namespace

MsgBox::MsgBox()
{
    SetStyle(BoxStyle);
    SetFont(DialogFontName());
}

RECT MsgBox::RequestedRect() const
{
    ReentrantLockGuard guard(m_requestLock);
    return m_requestedRect;
}

void MsgBox::CreateItems()
{
    // Both template hooks call this method, so the list is emptied first to avoid duplicate items.
    ClearItems();
    if (!icon.TitleIsName() || !icon.Title().empty())
        AddItem(icon);
    // The message is loaded once the control exists (SetRichText), not through the template.
    DlgItemTmpl message = text;
    // Only the copy loses its title; Layout still reads the message from text.
    message.SetTitle({});
    AddItem(message);
    for (const MsgBoxBtn& button : buttons)
        AddItem(button);
    if (checkBoxShown)
        AddItem(checkBox);
}

int MsgBox::RequestedHeight(HWND textControl)
{
    // The control notifies its parent before SendMessageW returns, so the rectangle read next is
    // the new one. This needs ENM_REQUESTRESIZE in the event mask, which FitText sets for the
    // duration of its search.
    SendMessageW(textControl, EM_REQUESTRESIZE, 0, 0);
    return Height(RequestedRect());
}

// The narrowest width, up to largestWidth, at which the message needs the least height; with that height.
SIZE MsgBox::FitText(HWND textControl, int largestWidth)
{
    const LRESULT mask = SendMessageW(textControl, EM_GETEVENTMASK, 0, 0);
    SendMessageW(textControl, EM_SETEVENTMASK, 0, mask | ENM_REQUESTRESIZE);
    int width = ClientSize(textControl).cx;
    int height = RequestedHeight(textControl);
    SIZE best{width, height};
    // Only a strictly lower height counts as progress, so of equal heights the narrowest width
    // stays. If a message needs 60 pixels at width 200, 40 at 250 and no less beyond, the result
    // is 250 by 40.
    for (int withoutProgress = 0; withoutProgress < WideningPatience;)
    {
        width += WideningStep;
        if (width > largestWidth)
            break;
        SetClientSize(textControl, {width, height});
        height = RequestedHeight(textControl);
        if (height < best.cy)
        {
            best = {width, height};
            withoutProgress = 0;
        }
        else
            ++withoutProgress;
    }
    SendMessageW(textControl, EM_SETEVENTMASK, 0, mask);
    // The search ends at a wider size than the best one, so the control is set back.
    SetClientSize(textControl, best);
    return best;
}

void MsgBox::Layout(HWND dialog)
{
    const DialogUnits units(dialog);
    const int captionMinimum = CaptionMinimumWidth(dialog, Title());
    const SIZE windowSize = WindowSize(dialog);
    const SIZE clientSize = ClientSize(dialog);
    // What borders and caption add around the client area; it is subtracted from the work area
    // below.
    const SIZE frame{windowSize.cx - clientSize.cx, windowSize.cy - clientSize.cy};

    const HWND iconControl = (!icon.TitleIsName() || !icon.Title().empty()) ? GetDlgItem(dialog, icon.Id()) : nullptr;
    const SIZE iconSize = iconControl ? WindowSize(iconControl) : SIZE{0, 0};
    const int iconGap = iconControl ? units.X(IconGapDlu) : 0;

    const HWND textControl = GetDlgItem(dialog, text.Id());
    SendMessageW(textControl, EM_SETBKGNDCOLOR, 0, GetSysColor(COLOR_BTNFACE));
    AttachSubWnd(textControl, new SubWnd_RichView);
    SendMessageW(textControl, EM_AUTOURLDETECT, detectUrls, 0);
    SetRichText(textControl, text.Title());

    std::vector<HWND> buttonControls;
    SIZE row{0, 0};
    // Buttons without a control are left out, and gaps are counted only between buttons: two of 80
    // pixels with a gap of 8 make a row of 168.
    for (const MsgBoxBtn& button : buttons)
        if (HWND control = GetDlgItem(dialog, button.Id()))
        {
            const SIZE size = WindowSize(control);
            row.cx += size.cx + (buttonControls.empty() ? 0 : units.X(ButtonGapDlu));
            row.cy = std::max(row.cy, size.cy);
            buttonControls.push_back(control);
        }

    const SIZE workArea = WorkAreaSize({Width(FallbackWorkArea), Height(FallbackWorkArea)});
    const SIZE largestClient{workArea.cx - frame.cx, workArea.cy - frame.cy};
    const int largestTextWidth = largestClient.cx - 2 * units.X(MarginDlu) - iconSize.cx - iconGap;
    SIZE textSize = FitText(textControl, largestTextWidth);

    const int checkBoxBand = checkBoxShown ? units.Y(CheckBoxHeightDlu) + units.Y(MarginDlu) : 0;
    // All the height that the message cannot have: margins, button row and check box.
    const int besidesText = units.Y(MarginDlu) + (buttonControls.empty() ? 0 : units.Y(ButtonRowGapDlu)) + row.cy +
                            checkBoxBand + units.Y(MarginDlu);
    // A message taller than the screen scrolls, so that the buttons stay on the screen.
    const int largestTextHeight = std::max<int>(largestClient.cy - besidesText, iconSize.cy);
    // The scroll bar takes its width from the text, so the control is widened by that much where
    // the screen allows, to keep the line breaks that were measured.
    if (textSize.cy > largestTextHeight)
    {
        textSize.cy = largestTextHeight;
        textSize.cx =
            std::min<LONG>(textSize.cx + GetSystemMetrics(SM_CXVSCROLL), std::max<LONG>(largestTextWidth, textSize.cx));
        SetWindowLongPtrW(textControl, GWL_STYLE, GetWindowLongPtrW(textControl, GWL_STYLE) | WS_VSCROLL);
        // SWP_FRAMECHANGED makes the control recalculate its frame; a changed style alone would
        // not make room for the scroll bar.
        SetWindowPos(textControl, nullptr, 0, 0, textSize.cx, textSize.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        ShowScrollBar(textControl, SB_VERT, TRUE);
    }

    SIZE client;
    client.cx = std::max(iconGap + textSize.cx + iconSize.cx, row.cx) + 2 * units.X(MarginDlu);
    client.cx = std::max<LONG>(client.cx, captionMinimum);
    client.cy = std::max(iconSize.cy, textSize.cy) + besidesText;
    // The template's size is a lower limit, but the screen's width wins over it and over the
    // caption's minimum.
    client.cx = std::min(std::max(client.cx, clientSize.cx), largestClient.cx);
    client.cy = std::max(client.cy, clientSize.cy);
    SetClientSize(dialog, client);

    if (iconControl)
        MoveWindow(iconControl, units.X(MarginDlu), units.Y(MarginDlu), iconSize.cx, iconSize.cy, FALSE);
    // A message lower than the icon is centred beside it: heights 16 and 32 move the text down by
    // 8.
    const int textTop = units.Y(MarginDlu) + (iconSize.cy > textSize.cy ? (iconSize.cy - textSize.cy) / 2 : 0);
    MoveWindow(textControl, units.X(MarginDlu) + iconSize.cx + iconGap, textTop, textSize.cx, textSize.cy, FALSE);
    // Measured from the bottom, so spare height ends up above the buttons.
    const int rowTop = client.cy - units.Y(MarginDlu) - row.cy - checkBoxBand;
    int x = (client.cx - row.cx) / 2;
    for (HWND control : buttonControls)
    {
        const SIZE size = WindowSize(control);
        // Buttons of unequal height share their lower edge.
        MoveWindow(control, x, rowTop + row.cy - size.cy, size.cx, size.cy, FALSE);
        x += size.cx + units.X(ButtonGapDlu);
    }
    if (checkBoxShown)
        if (HWND control = GetDlgItem(dialog, checkBox.Id()))
            MoveWindow(control, units.X(MarginDlu), client.cy - units.Y(MarginDlu) - units.Y(CheckBoxHeightDlu),
                       client.cx - 2 * units.X(MarginDlu), units.Y(CheckBoxHeightDlu), FALSE);

    // Comes last because the placement depends on the final window size.
    PlaceWindow(dialog, Parent(), placement);
}

bool MsgBox::IsCloseEnabled(HWND dialog) const
{
    // For a missing item GetMenuState returns -1, which has both tested bits set, so a Close item
    // removed by WM_INITDIALOG counts as disabled.
    const UINT state = GetMenuState(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_BYCOMMAND);
    return (state & (MF_GRAYED | MF_DISABLED)) == 0;
}

void MsgBox::End(HWND dialog, int id)
{
    result = id;
    EndDialog(dialog, id);
}

INT_PTR MsgBox::OnCommand(HWND dialog, WORD id, HWND control)
{
    if (id == IDHELP)
    {
        // Help leaves the box open; the parent gets the button and the mouse position.
        HELPINFO help{};
        help.cbSize = sizeof help;
        help.iContextType = HELPINFO_WINDOW;
        help.iCtrlId = IDHELP;
        help.hItemHandle = GetDlgItem(dialog, IDHELP);
        GetCursorPos(&help.MousePos);
        SendMessageW(Parent(), WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
    }
    else if (id == IDCANCEL)
    {
        // A command that carries a control handle needs an existing cancel button; one without a
        // handle depends on the Close item.
        if (control ? GetDlgItem(dialog, IDCANCEL) != nullptr : IsCloseEnabled(dialog))
            End(dialog, IDCANCEL);
    }
    else if (id == checkBox.Id())
        showAgain = SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0) != BST_CHECKED;
    else
        End(dialog, id);
    return 0;
}

INT_PTR MsgBox::OnMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_INITDIALOG: {
        Layout(dialog);
        if (!closeAllowed)
            DeleteMenu(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_BYCOMMAND);
        bool focusSet = false;
        if (focusId != 0)
            if (HWND control = GetDlgItem(dialog, focusId))
            {
                SetFocus(control);
                focusSet = true;
            }
        if (beepType != NoBeep)
            MessageBeep(static_cast<UINT>(beepType));
        // FALSE tells the dialog manager to keep the focus set here; TRUE lets it choose the first
        // tab stop.
        return focusSet ? FALSE : TRUE;
    }
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code == EN_REQUESTRESIZE)
        {
            ReentrantLockGuard guard(m_requestLock);
            // REQRESIZE begins with the NMHDR, so the same pointer serves for both.
            m_requestedRect = reinterpret_cast<const REQRESIZE*>(lParam)->rc;
        }
        return 0;
    }
    case WM_COMMAND:
        // Clicks have code 0. Other notifications, such as focus changes, must stop here, or
        // OnCommand could take them for a click and end the box.
        if (HIWORD(wParam) != 0)
            return 0;
        return OnCommand(dialog, LOWORD(wParam), reinterpret_cast<HWND>(lParam));
    case WM_SYSCOMMAND:
        // The system uses the low four bits itself, so they are masked off before comparing.
        if ((wParam & 0xFFF0) != SC_CLOSE)
            return 0;
        if (IsCloseEnabled(dialog))
            End(dialog, IDCANCEL);
        // Reported as handled even when Close is disabled, so no default closing follows.
        return TRUE;
    default:
        return 0;
    }
}
