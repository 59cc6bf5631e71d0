/*
 * Centres a window on a chosen point and shifts it back into the work area. PlaceWindow reads the
 * area and the window's size, PlacementCentre picks the point, and PlacedCorner turns it into a
 * corner; only the SetWindowPos call at the end moves anything.
 */
#include "ui/WindowPlacement.h"

#include <algorithm>

#include "ui/WindowGeometry.h"

namespace {
POINT CentreOf(const RECT& rect)
{
    return {rect.left + Width(rect) / 2, rect.top + Height(rect) / 2};
}

POINT CursorPoint(const RECT& area)
{
    POINT cursor{};
    return GetCursorPos(&cursor) ? cursor : CentreOf(area);
}

bool ParentRect(HWND parent, RECT& rect)
{
    if (!parent)
        return false;
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(parent, &placement))
        return false;
    // The normal rectangle is where a maximised window would return to, so the rectangle it covers
    // now is taken instead.
    if (placement.showCmd == SW_SHOWMAXIMIZED)
        return GetWindowRect(parent, &rect) != FALSE;
    rect = placement.rcNormalPosition;
    return true;
}

bool IsParentShown(HWND parent)
{
    return parent && IsWindowVisible(parent) && !IsIconic(parent);
}
} // namespace

// At 300 wide, centred on 700 in an area from 0 to 800, the left edge goes from 550 to 500. At
// 1000 wide the maximum keeps it at 0, so the top-left corner stays inside and the overflow falls
// to the right.
POINT PlacedCorner(POINT centre, SIZE size, const RECT& area)
{
    POINT corner{std::max(centre.x - size.cx / 2, area.left), std::max(centre.y - size.cy / 2, area.top)};
    if (corner.x + size.cx > area.right)
        corner.x = std::max(area.right - size.cx, area.left);
    if (corner.y + size.cy > area.bottom)
        corner.y = std::max(area.bottom - size.cy, area.top);
    return corner;
}

POINT PlacementCentre(Placement placement, HWND parent, const RECT& area)
{
    RECT parentRect{};
    switch (placement)
    {
    case Placement::Cursor:
        return CursorPoint(area);
    case Placement::Parent:
        return ParentRect(parent, parentRect) ? CentreOf(parentRect) : CentreOf(area);
    case Placement::VisibleParent:
        return IsParentShown(parent) && ParentRect(parent, parentRect) ? CentreOf(parentRect) : CentreOf(area);
    case Placement::VisibleParentElseCursor:
        return IsParentShown(parent) && ParentRect(parent, parentRect) ? CentreOf(parentRect) : CursorPoint(area);
    case Placement::WorkArea:
    default:
        return CentreOf(area);
    }
}

void PlaceWindow(HWND window, HWND parent, Placement placement)
{
    RECT area = FallbackWorkArea;
    WorkArea(area);
    const SIZE size = WindowSize(window);
    const POINT corner = PlacedCorner(PlacementCentre(placement, parent, area), size, area);
    SetWindowPos(window, nullptr, corner.x, corner.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
