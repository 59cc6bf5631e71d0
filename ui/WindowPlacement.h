#pragma once
// Where a dialog appears: centred on a point chosen by the placement, then kept inside the work area.
#include <windows.h>

enum class Placement : int
{
    WorkArea = 0, // the centre of the work area
    Cursor = 1, // the mouse cursor position
    Parent = 2, // the centre of the parent's normal rectangle (or its window rectangle
    // when maximised); without a parent as WorkArea
    VisibleParent = 3, // as Parent while the parent is neither hidden nor minimised, else WorkArea
    VisibleParentElseCursor = 4, // as VisibleParent, falling back to Cursor
};

// The work area used when the system cannot tell it.
inline constexpr RECT FallbackWorkArea{0, 0, 800, 550};

// The top-left corner for a window of size, centred on centre and kept inside area: not left of or above
// it, and moved left (up) while its right (bottom) edge lies beyond it, as far as its left (top) edge
// allows.
POINT PlacedCorner(POINT centre, SIZE size, const RECT& area);

// The centre point of the placement.
POINT PlacementCentre(Placement placement, HWND parent, const RECT& area);

// Moves window (no Z-order change, no size change) to its place.
void PlaceWindow(HWND window, HWND parent, Placement placement);
