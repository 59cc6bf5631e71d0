#pragma once
// How a control follows the edges of its dialog's client area.
#include <windows.h>

struct Anchor
{
    static constexpr int None = -1;
    // Pixel distances from the parent's client edges; None: not anchored on that side.
    int left = None;
    int top = None;
    int right = None;
    int bottom = None;
    // None: no invalidation; 0: invalidate without erasing; 1: invalidate and erase.
    int repaint = None;

    bool IsSet() const { return left != None || top != None || right != None || bottom != None; }
};

// The control's new rectangle for a client area of the given size, from its current rectangle (client
// coordinates): an anchored side keeps its distance; a side not anchored keeps the size along that axis.
RECT AnchoredRect(const Anchor& anchor, const RECT& current, int clientWidth, int clientHeight);
