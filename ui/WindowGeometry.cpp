/*
 * Wraps the Win32 calls that read, resize and move a window, converting between edges and sizes
 * through Width and Height.
 */
#include "ui/WindowGeometry.h"

SIZE WindowSize(HWND window)
{
    // Stays zero when the call fails, giving a 0x0 size.
    RECT rect{};
    GetWindowRect(window, &rect);
    return {Width(rect), Height(rect)};
}

SIZE ClientSize(HWND window)
{
    RECT rect{};
    GetClientRect(window, &rect);
    return {Width(rect), Height(rect)};
}

void SetClientSize(HWND window, SIZE client)
{
    // The frame is the difference between outer and inner size: with 316x239 outside, 300x200
    // inside and 400x300 wanted, the window becomes 416x339.
    const SIZE outer = WindowSize(window);
    const SIZE inner = ClientSize(window);
    SetWindowPos(window, nullptr, 0, 0, client.cx + (outer.cx - inner.cx), client.cy + (outer.cy - inner.cy),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MoveWindowTo(HWND window, const RECT& rect)
{
    SetWindowPos(window, nullptr, rect.left, rect.top, Width(rect), Height(rect), SWP_NOZORDER | SWP_NOACTIVATE);
}

bool WorkArea(RECT& area)
{
    return SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0) != FALSE;
}

SIZE WorkAreaSize(SIZE fallback)
{
    RECT area{};
    if (!WorkArea(area))
        return fallback;
    return {Width(area), Height(area)};
}

RECT ScreenToClientRect(HWND window, RECT rect)
{
    // Both corners are converted, since ScreenToClient takes one point.
    POINT topLeft{rect.left, rect.top};
    POINT bottomRight{rect.right, rect.bottom};
    ScreenToClient(window, &topLeft);
    ScreenToClient(window, &bottomRight);
    return {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}
