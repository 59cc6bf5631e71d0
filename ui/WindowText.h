#pragma once
// The text of a window (WM_GETTEXTLENGTH, WM_GETTEXT).
#include <windows.h>
#include <string>

// False when the text cannot be read; an empty text is no failure.
bool GetWindowTextOf(HWND window, std::wstring& text);
