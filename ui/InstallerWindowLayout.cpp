// The window's size and the anchors that keep its controls in place as it is resized.
#include "ui/InstallerWindowParts.h"

#include <algorithm>

#include "ui/ControlFont.h"
#include "ui/GdiScope.h"
#include "ui/NonClientMetrics.h"
#include "ui/WindowGeometry.h"
#include "ui/WindowText.h"

namespace InstallerWindowParts {
namespace {
// Two lines of text: the rules' texts are long.
constexpr int ReasonLineUnits = 18;
constexpr int ReasonLineHeightUnits = 16;
constexpr int ExtraHeightUnits = 80;
constexpr int MinTrackUnits = 240;

// The anchor of one control, in dialog units; Free leaves a side unanchored.
constexpr int Free = Anchor::None;
constexpr int NoRepaint = Anchor::None;
constexpr int Inv = 0;
constexpr int Erase = 1;
struct AnchorRow
{
    int id;
    int left, top, right, bottom;
    int bottomListRows; // 1: the list height is added to bottom
    int repaint; // NoRepaint, Inv (invalidate without erasing) or Erase
};

// Controls below the list: their distance from the bottom edge does not depend on the list.
constexpr AnchorRow BottomAnchors[] = {
    {IDOK, Free, Free, Free, 7, 0, Inv},
    {IDCANCEL, Free, Free, Free, 7, 0, Inv},
    {IDC_SEPARATOR_BUTTONS, 1, Free, 1, 27, 0, Erase},
    {IDC_START_CONTROL_PANEL, Free, Free, Free, 32, 0, Inv},
    {IDC_REASON_LINE, 50, Free, 7, 44, 0, Inv},
    // The controls from the location up stand ReasonLineUnits higher than the template has them.
    {IDC_LOCATION_LINK, Free, Free, Free, 47 + ReasonLineUnits, 0, Inv},
    {IDC_LOCATION, 50, Free, 7, 47 + ReasonLineUnits, 0, Inv},
    {IDC_NEW_NAMED_SITE, Free, Free, Free, 64 + ReasonLineUnits, 0, Inv},
    {IDC_NAMED_SITE_PREFIX, Free, Free, Free, 64 + ReasonLineUnits, 0, Inv},
    {IDC_NAMED_SITE_NAME, 182, Free, 7, 64 + ReasonLineUnits, 0, Inv},
    {IDC_NEW_DEFAULT_SITE, Free, Free, Free, 76 + ReasonLineUnits, 0, Inv},
    {IDC_NEW_SITE, Free, Free, Free, 88 + ReasonLineUnits, 0, Inv},
};
constexpr AnchorRow ListAnchor = {IDC_SITE_LIST, Free, Free, Free, 100 + ReasonLineUnits, 0, NoRepaint};
// The list and the controls above it.
constexpr AnchorRow TopAnchors[] = {
    {IDC_EXISTING_SITE, Free, Free, Free, 100 + ReasonLineUnits, 1, Inv},
    {IDC_SEPARATOR_SITES, 1, Free, 1, 116 + ReasonLineUnits, 1, Erase},
    {IDC_ACCEPT_LICENCE, Free, Free, Free, 120 + ReasonLineUnits, 1, Inv},
    {IDC_LICENCE_TEXT, 7, 23, 7, 135 + ReasonLineUnits, 1, Inv},
    {IDC_SEPARATOR_LINKS, 1, 18, 1, Free, 0, Erase},
    {IDC_PACKAGE_LINK, 7, 5, Free, Free, 0, Inv},
    {IDC_WEB_PAGE_LINK, Free, 5, 7, Free, 0, Inv},
};

void AddAnchor(const Window& window, const AnchorRow& row, int listHeight)
{
    auto horizontal = [&](int units) { return units < 0 ? units : window.X(units); };
    auto vertical = [&](int units) { return units < 0 ? units : window.Y(units); };
    const int bottom = row.bottom < 0 ? row.bottom : row.bottom + row.bottomListRows * listHeight;
    State().anchors->SetAnchor(static_cast<WORD>(row.id), horizontal(row.left), vertical(row.top),
                               horizontal(row.right), vertical(bottom), row.repaint != NoRepaint, row.repaint == Erase);
}

// The width of a control's text in its font, in pixels (0 when it cannot be measured).
int TextWidth(HWND control)
{
    std::wstring text;
    AutoGetDC dc(control);
    if (!dc || !GetWindowTextOf(control, text))
        return 0;
    AutoSelectObject font(dc.Get(), ControlFont(control));
    SIZE extent{};
    GetTextExtentPoint32W(dc.Get(), text.c_str(), static_cast<int>(text.size()), &extent);
    return extent.cx;
}
} // namespace

// Taller than the template by up to 80 dialog units, within seven ninths of the work area; never larger than
// the work area, so that the buttons stay on the screen even where the template itself does not fit.
void GrowToWorkArea(const Window& window)
{
    RECT rect;
    RECT workArea;
    if (!GetWindowRect(window, &rect) || !WorkArea(workArea))
        return;
    const int width = std::min(Width(rect), Width(workArea));
    const int height = Height(rect);
    const int wanted = std::max(height, std::min(Height(workArea) * 7 / 9, height + window.Y(ExtraHeightUnits)));
    SetWindowPos(window, nullptr, 0, 0, width, std::min(wanted, Height(workArea)),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOOWNERZORDER);
}

// Where the dialog font draws the fixed part of a named site's name wider than its box, the box grows to the
// right and the name's edit, anchored on the left, starts that much later.
void FitNamedSitePrefix(const Window& window)
{
    HWND prefix = window.Item(IDC_NAMED_SITE_PREFIX);
    HWND name = window.Item(IDC_NAMED_SITE_NAME);
    RECT prefixRect;
    RECT nameRect;
    if (!GetWindowRect(prefix, &prefixRect) || !GetWindowRect(name, &nameRect))
        return;
    prefixRect = ScreenToClientRect(window, prefixRect);
    nameRect = ScreenToClientRect(window, nameRect);
    const int missing = TextWidth(prefix) + window.X(1) - Width(prefixRect);
    if (missing <= 0 || missing >= Width(nameRect) / 2)
        return;
    SetWindowPos(prefix, nullptr, 0, 0, Width(prefixRect) + missing, Height(prefixRect),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(name, nullptr, nameRect.left + missing, nameRect.top, Width(nameRect) - missing, Height(nameRect),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    State().anchors->AnchorOf(static_cast<WORD>(IDC_NAMED_SITE_NAME)).left = nameRect.left + missing;
}

// Below the location, as wide as it; the anchors give it its place.
void CreateReasonLine(const Window& window)
{
    RECT location;
    if (!GetWindowRect(window.Item(IDC_LOCATION), &location))
        return;
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&location), 2);
    HWND line = CreateWindowExW(
        0, L"Static", L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, location.left,
        location.bottom, location.right - location.left, window.Y(ReasonLineHeightUnits), window,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_REASON_LINE)), GetModuleHandleW(nullptr), nullptr);
    if (line)
        SendMessageW(line, WM_SETFONT, reinterpret_cast<WPARAM>(window.DialogFont()), FALSE);
}

void AddBottomAnchors(const Window& window)
{
    for (const AnchorRow& row : BottomAnchors)
        AddAnchor(window, row, 0);
}

void AddListAnchor(const Window& window)
{
    AddAnchor(window, ListAnchor, 0);
}

void AddTopAnchors(const Window& window, int listHeight)
{
    for (const AnchorRow& row : TopAnchors)
        AddAnchor(window, row, listHeight);
}

void OnSize(const Window& window, LPARAM lParam)
{
    WindowState& state = State();
    if (!state.anchors)
        return;
    const int width = LOWORD(lParam);
    state.anchors->AnchorOf(static_cast<WORD>(IDOK)).right = window.X(3) + width / 2;
    state.anchors->AnchorOf(static_cast<WORD>(IDCANCEL)).left = window.X(2) + width / 2;
    InvalidateRect(window, nullptr, FALSE);
}

// At least 240 x 240 dialog units of client area, as far as the work area holds them.
void OnGetMinMaxInfo(const Window& window, MINMAXINFO* info)
{
    NONCLIENTMETRICSW metrics;
    if (!ReadNonClientMetrics(metrics))
        return;
    info->ptMinTrackSize.x = window.X(MinTrackUnits) + 2 * metrics.iBorderWidth + 6;
    info->ptMinTrackSize.y = window.Y(MinTrackUnits) + metrics.iCaptionHeight + 2 * metrics.iBorderWidth + 7;
    RECT workArea;
    if (WorkArea(workArea))
    {
        info->ptMinTrackSize.x = std::min<LONG>(info->ptMinTrackSize.x, Width(workArea));
        info->ptMinTrackSize.y = std::min<LONG>(info->ptMinTrackSize.y, Height(workArea));
    }
}
} // namespace InstallerWindowParts
