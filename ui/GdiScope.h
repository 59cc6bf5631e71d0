#pragma once
// Scope holders of GDI resources: each releases its resource when the scope ends. One template,
// GdiScope<Value, Releaser>, where Releaser is called with the value unless it is null.
#include <windows.h>
#include <utility>

template <class Value, class Releaser>
class GdiScope
{
public:
    GdiScope(Value value, Releaser releaser) : m_value(value), m_releaser(std::move(releaser)) {}
    ~GdiScope()
    {
        if (m_value)
            m_releaser(m_value);
    }
    GdiScope(const GdiScope&) = delete;
    GdiScope& operator=(const GdiScope&) = delete;

    Value Get() const { return m_value; }
    explicit operator bool() const { return m_value != nullptr; }

private:
    Value m_value;
    Releaser m_releaser;
};

namespace GdiRelease {
struct ReleaseWindowDc
{
    HWND window;
    void operator()(HDC dc) const { ReleaseDC(window, dc); }
};
struct SelectPrevious
{
    HDC dc;
    void operator()(HGDIOBJ previous) const { SelectObject(dc, previous); }
};
struct EndPainting
{
    HWND window;
    const PAINTSTRUCT* paint;
    void operator()(HDC) const { EndPaint(window, paint); }
};
struct PaintStorage
{
    PAINTSTRUCT paint{};
};
struct DeleteGdiObject
{
    void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
} // namespace GdiRelease

// GetDC / ReleaseDC: the client-area DC.
class AutoGetDC : public GdiScope<HDC, GdiRelease::ReleaseWindowDc>
{
public:
    explicit AutoGetDC(HWND window) : GdiScope(GetDC(window), {window}) {}
};

// GetWindowDC / ReleaseDC: the DC of the whole window, frame included.
class AutoReleaseDC : public GdiScope<HDC, GdiRelease::ReleaseWindowDc>
{
public:
    explicit AutoReleaseDC(HWND window) : GdiScope(GetWindowDC(window), {window}) {}
};

// SelectObject, then SelectObject of the object it replaced.
class AutoSelectObject : public GdiScope<HGDIOBJ, GdiRelease::SelectPrevious>
{
public:
    AutoSelectObject(HDC dc, HGDIOBJ object) : GdiScope(SelectObject(dc, object), {dc}) {}
};

// BeginPaint / EndPaint.
class PaintScope : private GdiRelease::PaintStorage, public GdiScope<HDC, GdiRelease::EndPainting>
{
public:
    explicit PaintScope(HWND window) : GdiScope(BeginPaint(window, &paint), {window, &paint}) {}
    const PAINTSTRUCT& Paint() const { return paint; }
};

// GDI objects released with DeleteObject.
template <class Handle>
class GdiObject : public GdiScope<Handle, GdiRelease::DeleteGdiObject>
{
public:
    explicit GdiObject(Handle handle) : GdiScope<Handle, GdiRelease::DeleteGdiObject>(handle, {}) {}
};

class AutoFont : public GdiObject<HFONT>
{
public:
    explicit AutoFont(const LOGFONTW& font) : GdiObject(CreateFontIndirectW(&font)) {}
};

class AutoBrush : public GdiObject<HBRUSH>
{
public:
    explicit AutoBrush(const LOGBRUSH& brush) : GdiObject(CreateBrushIndirect(&brush)) {}
    // Takes an existing brush (such as CreatePatternBrush's).
    explicit AutoBrush(HBRUSH brush) : GdiObject(brush) {}
};

class AutoBitmap : public GdiObject<HBITMAP>
{
public:
    explicit AutoBitmap(const BITMAP& bitmap) : GdiObject(CreateBitmapIndirect(&bitmap)) {}
};
