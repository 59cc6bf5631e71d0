/*
 * Copies a rectangle of the screen into a vector of colours, top row first, and counts, blanks,
 * compares or saves them. Callers use screen coordinates throughout; the rectangle's left and top
 * are subtracted to find a pixel, and right and bottom edges are exclusive. For a window at rest,
 * the code first waits until nothing in its tree needs painting, then captures until two pictures
 * in a row are equal.
 */
#include "testsupport/ScreenPixels.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace testsupport {

namespace {

constexpr DWORD PollMs = 20;
constexpr UINT RoundTripMs = 20000;

// WM_NULL does nothing, but the call returns only when the window's thread has handled it or the
// time is up. The result is ignored, so a hung window costs a delay here and no error.
void RoundTrip(HWND window)
{
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, RoundTripMs, &ignored);
}

BOOL CALLBACK CollectChild(HWND child, LPARAM parameter)
{
    reinterpret_cast<std::vector<HWND>*>(parameter)->push_back(child);
    return TRUE;
}

// EnumChildWindows also reaches the children's children, so the whole tree is checked. Hidden
// windows are passed over, and GetUpdateRect only asks here: FALSE sends no erase message.
bool HasPaintPending(HWND window)
{
    std::vector<HWND> windows{window};
    EnumChildWindows(window, CollectChild, reinterpret_cast<LPARAM>(&windows));
    for (HWND each : windows)
        if (IsWindowVisible(each) && GetUpdateRect(each, nullptr, FALSE))
            return true;
    return false;
}

// Rectangles that do not meet give an empty one, so loops over the result run zero times.
RECT Intersection(const RECT& a, const RECT& b)
{
    RECT both{};
    IntersectRect(&both, &a, &b);
    return both;
}

} // namespace

ScreenPixels ScreenPixels::Capture(const RECT& screenRect)
{
    ScreenPixels result;
    result.rect_ = screenRect;
    const int width = result.Width();
    const int height = result.Height();
    // An empty or inverted rectangle gives a capture without pixels.
    if (width <= 0 || height <= 0)
        return result;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height puts the top row first, the order pixels_ uses. At 32 bits a pixel the
    // rows have no padding, so the bits can be read as one flat array.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap)
    {
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
        throw std::runtime_error("ScreenPixels: CreateDIBSection failed");
    }
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, screenRect.left, screenRect.top, SRCCOPY);
    // GDI may batch drawing calls; the copy must be finished before the bits are read directly.
    GdiFlush();
    const auto* quads = static_cast<const RGBQUAD*>(bits);
    result.pixels_.resize(static_cast<size_t>(width) * height);
    // Rebuilding each colour drops the fourth byte, which would otherwise take part in
    // comparisons.
    for (size_t i = 0; i < result.pixels_.size(); ++i)
        result.pixels_[i] = RGB(quads[i].rgbRed, quads[i].rgbGreen, quads[i].rgbBlue);
    // The bitmap has to leave the device context before it can be deleted.
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return result;
}

// The point must lie inside rect_; nothing checks it here. With left 10, top 20 and width 100, the
// point (13, 22) is element 2 * 100 + 3 = 203.
COLORREF ScreenPixels::At(int x, int y) const
{
    return pixels_[static_cast<size_t>(y - rect_.top) * Width() + (x - rect_.left)];
}

size_t ScreenPixels::Count(COLORREF colour, const RECT& area) const
{
    const RECT inside = Intersection(area, rect_);
    size_t count = 0;
    for (int y = inside.top; y < inside.bottom; ++y)
        for (int x = inside.left; x < inside.right; ++x)
            count += At(x, y) == colour;
    return count;
}

// Parts of the area outside the capture count neither here nor in Count. If 50 pixels lie inside
// and 20 match, the result is 30.
size_t ScreenPixels::CountOther(COLORREF colour, const RECT& area) const
{
    const RECT inside = Intersection(area, rect_);
    return static_cast<size_t>(inside.right - inside.left) * (inside.bottom - inside.top) - Count(colour, area);
}

void ScreenPixels::Blank(const RECT& area, COLORREF colour)
{
    const RECT inside = Intersection(area, rect_);
    for (int y = inside.top; y < inside.bottom; ++y)
        for (int x = inside.left; x < inside.right; ++x)
            pixels_[static_cast<size_t>(y - rect_.top) * Width() + (x - rect_.left)] = colour;
}

size_t ScreenPixels::Differences(const ScreenPixels& other, RECT* bounds) const
{
    if (!EqualRect(&rect_, &other.rect_))
        throw std::runtime_error("ScreenPixels: captures of different rectangles compared");
    size_t count = 0;
    // The box starts inside out, so the first difference sets all four sides. A single difference
    // at (5, 7) gives {5, 7, 6, 8}.
    RECT box{rect_.right, rect_.bottom, rect_.left, rect_.top};
    for (int y = rect_.top; y < rect_.bottom; ++y)
        for (int x = rect_.left; x < rect_.right; ++x)
            if (At(x, y) != other.At(x, y))
            {
                ++count;
                box = {std::min<LONG>(box.left, x), std::min<LONG>(box.top, y), std::max<LONG>(box.right, x + 1),
                       std::max<LONG>(box.bottom, y + 1)};
            }
    if (bounds)
        *bounds = count ? box : RECT{};
    return count;
}

bool ScreenPixels::operator==(const ScreenPixels& other) const
{
    return EqualRect(&rect_, &other.rect_) && pixels_ == other.pixels_;
}

bool ScreenPixels::SaveBitmap(const std::wstring& path) const
{
    const int width = Width();
    const int height = Height();
    // Bitmap rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes and takes 16.
    const int stride = (width * 3 + 3) & ~3;
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(header);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(stride) * height;
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(header);
    file.bfSize = file.bfOffBits + header.biSizeImage;
    std::vector<BYTE> rows(header.biSizeImage, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const COLORREF colour = pixels_[static_cast<size_t>(y) * width + x];
            // A positive height in the header means bottom row first, so row 0 is written last.
            BYTE* pixel = &rows[static_cast<size_t>(height - 1 - y) * stride + x * 3];
            pixel[0] = GetBValue(colour);
            pixel[1] = GetGValue(colour);
            pixel[2] = GetRValue(colour);
        }
    FILE* out = _wfopen(path.c_str(), L"wb");
    if (!out)
        return false;
    const bool written = fwrite(&file, sizeof(file), 1, out) == 1 && fwrite(&header, sizeof(header), 1, out) == 1 &&
                         fwrite(rows.data(), 1, rows.size(), out) == rows.size();
    // The file is closed whether or not the writes succeeded, and a failed close counts as failure
    // because buffered bytes may be written only then.
    return fclose(out) == 0 && written;
}

void WaitUntilPainted(HWND window, DWORD timeoutMs)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    RoundTrip(window);
    while (HasPaintPending(window))
    {
        if (GetTickCount64() >= deadline)
            throw std::runtime_error("WaitUntilPainted: the window still has parts to paint");
        Sleep(PollMs);
    }
    // BeginPaint empties the update region before the drawing is done, so a window may look
    // finished while it still paints. This round trip waits for its thread to answer messages
    // again.
    RoundTrip(window);
}

ScreenPixels CaptureSettled(HWND window, const RECT& screenRect, DWORD timeoutMs)
{
    // Taken before the wait for painting, so time spent there is lost to settling; even so, two
    // captures are compared before giving up.
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    auto capture = [&] {
        RoundTrip(window);
        ScreenPixels pixels = ScreenPixels::Capture(screenRect);
        GUITHREADINFO thread{};
        thread.cbSize = sizeof(thread);
        if (GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread) && thread.hwndCaret)
        {
            // A blinking caret would keep two captures from matching, so its place, one pixel
            // wider on each side, is filled with magenta, which also shows in the result. The
            // caret's rectangle is in client coordinates and is mapped to the screen as two
            // points.
            RECT caret = thread.rcCaret;
            MapWindowPoints(thread.hwndCaret, nullptr, reinterpret_cast<POINT*>(&caret), 2);
            InflateRect(&caret, 1, 1);
            pixels.Blank(caret, RGB(255, 0, 255));
        }
        return pixels;
    };
    WaitUntilPainted(window, timeoutMs);
    ScreenPixels previous = capture();
    for (;;)
    {
        ScreenPixels next = capture();
        if (next == previous)
            return next;
        if (GetTickCount64() >= deadline)
            throw std::runtime_error("CaptureSettled: the screen kept changing");
        previous = std::move(next);
    }
}

void RepaintCompletely(HWND window)
{
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    WaitUntilPainted(window);
}

std::wstring PicturesDir()
{
    wchar_t buffer[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"TN_PICTURES_DIR", buffer, MAX_PATH);
    // A length of MAX_PATH or more means the value did not fit; like an unset variable, it gives
    // an empty path.
    return length > 0 && length < MAX_PATH ? std::wstring(buffer) : std::wstring();
}

} // namespace testsupport
