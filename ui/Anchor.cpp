/*
 * Computes the new rectangle by arithmetic alone, treating the horizontal and vertical axes
 * independently; the caller moves the window.
 */
#include "ui/Anchor.h"

RECT AnchoredRect(const Anchor& anchor, const RECT& current, int clientWidth, int clientHeight)
{
    RECT moved = current;
    if (anchor.left >= 0)
    {
        moved.left = anchor.left;
        if (anchor.right < 0)
            moved.right = current.right + anchor.left - current.left;
    }
    if (anchor.top >= 0)
    {
        moved.top = anchor.top;
        if (anchor.bottom < 0)
            moved.bottom = current.bottom + anchor.top - current.top;
    }
    // With both sides anchored the control stretches. With only the right one it keeps its width:
    // 10..60 at distance 5 in a client width of 200 gives right 195 and left 195 + 10 - 60 = 145.
    if (anchor.right >= 0)
    {
        moved.right = clientWidth - anchor.right;
        if (anchor.left < 0)
            moved.left = moved.right + current.left - current.right;
    }
    if (anchor.bottom >= 0)
    {
        moved.bottom = clientHeight - anchor.bottom;
        if (anchor.top < 0)
            moved.top = moved.bottom + current.top - current.bottom;
    }
    return moved;
}
