#pragma once
// The font a control draws with: its own (WM_GETFONT), else its parent's, else DEFAULT_GUI_FONT.
#include <windows.h>

HFONT ControlFont(HWND control);
// The LOGFONTW of ControlFont; false when it cannot be read.
bool ControlLogFont(HWND control, LOGFONTW& font);
