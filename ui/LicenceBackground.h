#pragma once
// The background colour of the licence text: between the window and the button-face colours, with most of
// the saturation taken out.
#include <windows.h>

// The colour before the device picks its nearest one.
COLORREF LicenceBackgroundColour(COLORREF buttonFace, COLORREF windowColour);

// LicenceBackgroundColour of the system colours, as the window's device context can show it.
COLORREF LicenceBackgroundColourFor(HWND window);
