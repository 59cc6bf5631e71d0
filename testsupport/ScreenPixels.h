// What is on the screen, read as a person sees it: the pixels of a screen rectangle, taken once the window's
// process has painted what it had to paint.
//
//     WaitUntilPainted(window);
//     const ScreenPixels shown = CaptureSettled(ScreenRect(list));
//     EXPECT_GT(shown.Count(GetSysColor(COLOR_HIGHLIGHT)), 0u);
//     shown.SaveBitmap(L"C:\\pictures\\list.bmp");
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace testsupport {

class ScreenPixels
{
public:
    ScreenPixels() = default;
    // The pixels of a rectangle of the screen (screen coordinates).
    static ScreenPixels Capture(const RECT& screenRect);

    const RECT& Rect() const { return rect_; }
    int Width() const { return rect_.right - rect_.left; }
    int Height() const { return rect_.bottom - rect_.top; }
    // The colour at a point of the screen inside Rect().
    COLORREF At(int x, int y) const;
    // How many pixels inside area (screen coordinates, clipped to Rect()) have / do not have the colour.
    size_t Count(COLORREF colour, const RECT& area) const;
    size_t CountOther(COLORREF colour, const RECT& area) const;
    // Paints a part (screen coordinates) in one colour, to leave out what changes by itself (a caret).
    void Blank(const RECT& area, COLORREF colour);
    // The pixels that differ from another capture of the same rectangle, and their bounding box.
    size_t Differences(const ScreenPixels& other, RECT* bounds = nullptr) const;
    bool operator==(const ScreenPixels& other) const;
    // A 24-bit BMP file.
    bool SaveBitmap(const std::wstring& path) const;

private:
    RECT rect_{};
    std::vector<COLORREF> pixels_;
};

// Waits until no window of the thread of window has anything left to paint and the thread has handled a
// message after its last paint.
void WaitUntilPainted(HWND window, DWORD timeoutMs = 20000);
// Captures until two captures taken with a round trip to the window's thread between them agree (what the
// thread painted has reached the screen); the caret of that thread is left out.
ScreenPixels CaptureSettled(HWND window, const RECT& screenRect, DWORD timeoutMs = 20000);
// Invalidates, erases and paints the whole window and its children, as a fresh exposure of it would.
void RepaintCompletely(HWND window);
// The folder TN_PICTURES_DIR names (pictures of the tests for a person to look at), empty when not set.
std::wstring PicturesDir();

} // namespace testsupport
