/*
 * Finds the font by asking windows for theirs; the caller does not own the returned handle and
 * must not delete it.
 */
#include "ui/ControlFont.h"

HFONT ControlFont(HWND control)
{
    if (HFONT own = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)))
        return own;
    if (HWND parent = GetParent(control))
        if (HFONT inherited = reinterpret_cast<HFONT>(SendMessageW(parent, WM_GETFONT, 0, 0)))
            return inherited;
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

bool ControlLogFont(HWND control, LOGFONTW& font)
{
    // GetObjectW returns the number of bytes written, 0 on failure.
    return GetObjectW(ControlFont(control), sizeof font, &font) == sizeof font;
}
