#pragma once
// Sizes and positions of windows, in pixels.
#include <windows.h>

SIZE WindowSize(HWND window);
SIZE ClientSize(HWND window);
// Gives the window the client size, keeping its frame (no move, no Z-order change).
void SetClientSize(HWND window, SIZE client);
// Moves and sizes the window to rect (no Z-order change).
void MoveWindowTo(HWND window, const RECT& rect);
// The work area of the primary monitor (SPI_GETWORKAREA); false when it cannot be read.
bool WorkArea(RECT& area);
// The size of the work area; fallback when it cannot be read.
SIZE WorkAreaSize(SIZE fallback);
// A rectangle in screen coordinates converted to the client coordinates of window.
RECT ScreenToClientRect(HWND window, RECT rect);
inline int Width(const RECT& rect)
{
    return rect.right - rect.left;
}
inline int Height(const RECT& rect)
{
    return rect.bottom - rect.top;
}
