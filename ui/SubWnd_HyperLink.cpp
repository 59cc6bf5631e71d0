/*
 * Makes a static control behave as a link: it draws the text itself, tracks the mouse over it,
 * shows a tooltip, and opens a URL or sends the parent a command. Paint computes m_textRect, the
 * area where the text lies; UpdateHot tests the pointer against it and sets m_hot, which in turn
 * decides colour, cursor and whether a click counts. OnAttach must run first, as it enables mouse
 * input and creates the tooltip. Changes of state invalidate the control, and the next WM_PAINT
 * shows them.
 */
#include "ui/SubWnd_HyperLink.h"

#include <commctrl.h>
#include <windowsx.h>

#include <cstddef>

#include "winsys/WindowsVersion.h"
#include "ui/ControlFont.h"
#include "ui/GdiScope.h"
#include "ui/OpenUrl.h"
#include "ui/WindowGeometry.h"
#include "ui/WindowText.h"

namespace {
constexpr DWORD TooltipStyle = WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP;
// TOOLINFOW without lpReserved, for systems before Windows XP.
constexpr UINT ToolInfoSizeBeforeXp = offsetof(TOOLINFOW, lpReserved); // 44 bytes in a 32-bit process
constexpr UINT ToolInfoSizeXp = sizeof(TOOLINFOW); // 48 bytes in a 32-bit process
constexpr WORD DottedRows[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};

constexpr LONG_PTR SimpleMask = 0x0B; // style & 0x0B == SS_SIMPLE
constexpr LONG_PTR NoWordWrapMask = 0x0C; // style & 0x0C == SS_LEFTNOWORDWRAP

bool IsSimple(LONG_PTR style)
{
    return (style & SimpleMask) == SS_SIMPLE;
}
bool IsNoWordWrap(LONG_PTR style)
{
    return !IsSimple(style) && (style & NoWordWrapMask) == SS_LEFTNOWORDWRAP;
}

// The DrawText format that draws the text as the static control would.
UINT DrawFormat(LONG_PTR style)
{
    UINT format = 0;
    if (IsSimple(style))
        format = DT_NOCLIP;
    else if (!IsNoWordWrap(style) && (style & SS_TYPEMASK) == SS_CENTER)
        format = DT_CENTER;
    else if (!IsNoWordWrap(style) && (style & SS_TYPEMASK) == SS_RIGHT)
        format = DT_RIGHT;
    if (style & SS_CENTERIMAGE)
        format |= DT_SINGLELINE | DT_VCENTER;
    else if (!IsSimple(style) && !IsNoWordWrap(style))
        format |= DT_WORDBREAK;
    if (style & SS_NOPREFIX)
        format |= DT_NOPREFIX;
    return format;
}
} // namespace

SubWnd_HyperLink::SubWnd_HyperLink(std::wstring tooltipAndUrl) : SubWnd_HyperLink(tooltipAndUrl, tooltipAndUrl) {}

// An empty url makes the link a command button for its parent (see Activate). The cursors are
// shared system ones and must not be destroyed.
SubWnd_HyperLink::SubWnd_HyperLink(std::wstring tooltipText, std::wstring url)
    : m_handCursor(LoadCursorW(nullptr, IDC_HAND)), m_arrowCursor(LoadCursorW(nullptr, IDC_ARROW)),
      m_tooltipText(std::move(tooltipText)), m_url(std::move(url))
{}

SubWnd_HyperLink::~SubWnd_HyperLink() = default;

void SubWnd_HyperLink::OnAttach(HWND window)
{
    // SS_NOTIFY: the control is hit by the mouse. No class cursor (for every static control of the process,
    // which only matters for those with SS_NOTIFY: the others let the mouse through to their parent), so
    // that the default processing leaves the cursor to the link.
    SetWindowLongPtrW(window, GWL_STYLE, GetWindowLongPtrW(window, GWL_STYLE) | SS_NOTIFY);
    SetClassLongPtrW(window, GCLP_HCURSOR, 0);
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
    // Created with the control as owner, so Windows destroys the tooltip together with it.
    m_tooltip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TooltipStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, window, nullptr, instance, nullptr);
    if (!m_tooltip)
        return;
    SetWindowPos(m_tooltip, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // No TTF_SUBCLASS flag is set, so the tooltip sees no mouse messages by itself; WM_MOUSEMOVE
    // relays them.
    TOOLINFOW tool{};
    tool.cbSize =
        IsAtLeast(CurrentWindowsVersion(), VER_PLATFORM_WIN32_NT, 5, 1) ? ToolInfoSizeXp : ToolInfoSizeBeforeXp;
    tool.hwnd = window;
    tool.uId = 0;
    GetClientRect(window, &tool.rect);
    tool.lpszText = const_cast<wchar_t*>(m_tooltipText.c_str());
    m_tooltipAdded = SendMessageW(m_tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)) != FALSE;
}

void SubWnd_HyperLink::ActivateTooltip(bool active)
{
    if (m_tooltip)
        SendMessageW(m_tooltip, TTM_ACTIVATE, active, 0);
}

// Hides the tooltip after a click and keeps it hidden until the pointer leaves the text or the
// control.
void SubWnd_HyperLink::SuppressTooltip()
{
    m_tooltipSuppressed = true;
    ActivateTooltip(false);
}

bool SubWnd_HyperLink::UpdateHot(HWND window, POINT point)
{
    const bool hot = PtInRect(&m_textRect, point) != FALSE;
    // Repaints just when the state changes, not on every mouse move.
    if (hot != m_hot)
    {
        m_hot = hot;
        InvalidateRect(window, nullptr, FALSE);
    }
    return m_hot;
}

void SubWnd_HyperLink::Activate(HWND window)
{
    // The high word of wParam is 0, the notification code of a plain click, so the parent can
    // handle the link like a button.
    if (m_url.empty())
        SendMessageW(GetParent(window), WM_COMMAND, GetDlgCtrlID(window), reinterpret_cast<LPARAM>(window));
    else
        OpenUrl(m_url);
    // The parent's handler may have destroyed the window by now; the reference held by the slot
    // procedure keeps these members valid.
    if (!m_visited)
    {
        m_visited = true;
        InvalidateRect(window, nullptr, TRUE);
    }
}

void SubWnd_HyperLink::Paint(HWND window)
{
    PaintScope paint(window);
    const HDC dc = paint.Get();
    const bool enabled = IsWindowEnabled(window) != FALSE;
    RECT client{};
    GetClientRect(window, &client);
    // The parent is asked for the background as for an ordinary static control, so the link blends
    // into a dialog that colours its controls. The button face colour stands in when it returns no
    // brush.
    const auto background = reinterpret_cast<HBRUSH>(SendMessageW(
        GetParent(window), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(window)));
    FillRect(dc, &client, background ? background : GetSysColorBrush(COLOR_BTNFACE));

    LOGFONTW logFont{};
    ControlLogFont(window, logFont);
    logFont.lfUnderline = enabled;
    AutoFont font(logFont);
    AutoSelectObject selectFont(dc, font ? static_cast<HGDIOBJ>(font.Get()) : ControlFont(window));

    std::wstring text;
    GetWindowTextOf(window, text);
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    const UINT format = DrawFormat(style);
    // Measured without the alignment flags, because just the width and height are wanted; the
    // position is worked out below.
    RECT measured = client;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measured,
              (format & ~UINT(DT_CENTER | DT_RIGHT)) | DT_CALCRECT);
    const int textWidth = Width(measured);
    const int textHeight = Height(measured);

    RECT drawRect = client;
    // Text narrower than the control is kept one pixel away from the edge it is aligned to.
    if (textWidth < Width(client))
    {
        if (format & DT_RIGHT)
            drawRect.right -= 1;
        else if (!(format & DT_CENTER))
            drawRect.left += 1;
    }
    SetBkMode(dc, TRANSPARENT);
    if (enabled)
    {
        SetTextColor(dc, m_hot ? m_hotColor : (m_visited ? m_visitedColor : m_normalColor));
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &drawRect, format);
    }
    else
    {
        // Disabled text looks engraved: a highlight copy one pixel down and right, then the shadow
        // copy over it. The order matters, as the second covers the first.
        RECT shifted = drawRect;
        OffsetRect(&shifted, 1, 1);
        SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &shifted, format);
        SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &drawRect, format);
    }

    // The area that reacts to the mouse: where the text lies.
    RECT hit{};
    // A vertically centred single line lies in the middle of the control.
    hit.top = (style & SS_CENTERIMAGE) ? client.top + (Height(client) - textHeight) / 2 : client.top;
    // With a client height of 20 and a text height of 14, a vertically centred line gives top 3
    // and bottom 17.
    hit.bottom = hit.top + textHeight;
    if (format & DT_RIGHT)
    {
        hit.right = drawRect.right;
        hit.left = hit.right - textWidth;
    }
    else if (format & DT_CENTER)
    {
        // One pixel wider than the text on both sides: text of 80 in a client width of 200 gives
        // 59 to 141.
        hit.left = client.left + (Width(client) - textWidth) / 2 - 1;
        hit.right = hit.left + textWidth + 2;
    }
    else
    {
        hit.left = drawRect.left;
        hit.right = hit.left + textWidth;
    }
    // Text larger than the control is cut to the visible part.
    IntersectRect(&m_textRect, &hit, &client);

    if (m_focused && enabled)
    {
        BITMAP pattern{0, 8, 8, 2, 1, 1, const_cast<WORD*>(DottedRows)};
        AutoBitmap bitmap(pattern);
        AutoBrush brush(CreatePatternBrush(bitmap.Get()));
        RECT frame{m_textRect.left, client.top, m_textRect.right, client.bottom};
        // A monochrome pattern brush takes its colours from the device context, so the text colour
        // has to be set before the frame is drawn.
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        FrameRect(dc, &frame, brush.Get());
    }
}

LRESULT SubWnd_HyperLink::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_PAINT:
        Paint(window);
        return 0;
    case WM_SETCURSOR:
        // A non-zero answer means that the parent or the default processing has already chosen the
        // cursor. Where the system has no hand cursor, the arrow is used.
        if (const LRESULT answer = CallPrevProc(window, message, wParam, lParam))
            return answer;
        SetCursor(m_hot && m_handCursor ? m_handCursor : m_arrowCursor);
        return TRUE;
    case WM_MOUSEMOVE: {
        const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (UpdateHot(window, point))
        {
            // TME_LEAVE is good for one WM_MOUSELEAVE, so it is requested again with each move
            // over the text.
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window, 0};
            TrackMouseEvent(&track);
            if (!m_tooltipSuppressed && m_tooltip)
            {
                ActivateTooltip(true);
                MSG relayed{window, message, wParam, lParam, static_cast<DWORD>(GetMessageTime()), {}};
                relayed.pt = point;
                // MSG::pt is in screen coordinates, while lParam holds client ones.
                ClientToScreen(window, &relayed.pt);
                SendMessageW(m_tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
            }
        }
        else
        {
            m_tooltipSuppressed = false;
            ActivateTooltip(false);
        }
        return CallPrevProc(window, message, wParam, lParam);
    }
    case WM_MOUSELEAVE:
        ActivateTooltip(false);
        m_tooltipSuppressed = false;
        m_hot = false;
        InvalidateRect(window, nullptr, TRUE);
        return CallPrevProc(window, message, wParam, lParam);
    case WM_LBUTTONDOWN:
        SuppressTooltip();
        // The press may come without a preceding move, so the position is tested here too. A press
        // beside the text is swallowed.
        if (!m_hot)
            UpdateHot(window, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (!m_hot)
            return 0;
        m_pressed = true;
        // With the capture, moves and the release arrive even outside the control. Moves go on
        // updating m_hot, so dragging off the text before letting go cancels the click.
        SetCapture(window);
        return 0;
    case WM_LBUTTONUP:
        SuppressTooltip();
        if (m_pressed)
        {
            ReleaseCapture();
            // Cleared before Activate, which can run the parent's code and bring further messages
            // here.
            m_pressed = false;
            if (m_hot)
                Activate(window);
        }
        return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        SuppressTooltip();
        return CallPrevProc(window, message, wParam, lParam);
    case WM_KEYDOWN:
        ActivateTooltip(false);
        // The space key works wherever the pointer is; other keys that reach the control are
        // swallowed.
        if (wParam == VK_SPACE)
            Activate(window);
        return 0;
    case WM_KEYUP:
        ActivateTooltip(false);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        m_focused = message == WM_SETFOCUS;
        InvalidateRect(window, nullptr, TRUE);
        return CallPrevProc(window, message, wParam, lParam);
    case WM_ENABLE:
        InvalidateRect(window, nullptr, FALSE);
        return CallPrevProc(window, message, wParam, lParam);
    case WM_SETTEXT: {
        // The new text is stored first, since Paint reads it back from the window; the repaint
        // then replaces anything the static control drew itself.
        const LRESULT result = CallPrevProc(window, message, wParam, lParam);
        InvalidateRect(window, nullptr, TRUE);
        return result;
    }
    default:
        return CallPrevProc(window, message, wParam, lParam);
    }
}
