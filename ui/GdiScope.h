#pragma once
// Scope holders of GDI resources, each releasing its resource when the scope ends: policies of the one
// handle owner, Ravix::UniqueAny (winsys/UniqueHandle.h). Get() gives the GDI handle.
#include <windows.h>

#include "winsys/UniqueHandle.h"

namespace GdiPolicy {
struct WindowDcValue
{
    HWND window;
    HDC dc;
};
// A DC of a window, released with ReleaseDC.
struct WindowDc
{
    using Type = WindowDcValue;
    static Type Invalid() { return {nullptr, nullptr}; }
    static bool IsValid(const Type& value) { return value.dc != nullptr; }
    static void Close(const Type& value) { ReleaseDC(value.window, value.dc); }
};

struct SelectionValue
{
    HDC dc;
    HGDIOBJ previous;
};
// An object selected into a DC: the object it replaced is selected again.
struct Selection
{
    using Type = SelectionValue;
    static Type Invalid() { return {nullptr, nullptr}; }
    static bool IsValid(const Type& value) { return value.previous != nullptr && value.previous != HGDI_ERROR; }
    static void Close(const Type& value) { SelectObject(value.dc, value.previous); }
};

struct PaintingValue
{
    HWND window;
    PAINTSTRUCT paint;
    HDC dc;
};
// BeginPaint / EndPaint.
struct Painting
{
    using Type = PaintingValue;
    static Type Invalid() { return {nullptr, {}, nullptr}; }
    static bool IsValid(const Type& value) { return value.dc != nullptr; }
    static void Close(const Type& value) { EndPaint(value.window, &value.paint); }
};

inline void DeleteGdiObject(HGDIOBJ object)
{
    DeleteObject(object);
}
template <class Handle> using GdiObject = Ravix::HandlePolicy::Simple<Handle, nullptr, DeleteGdiObject>;
} // namespace GdiPolicy

// GetDC / ReleaseDC: the client-area DC.
class AutoGetDC : public Ravix::UniqueAny<GdiPolicy::WindowDc>
{
public:
    explicit AutoGetDC(HWND window) : UniqueAny(GdiPolicy::WindowDcValue{window, GetDC(window)}) {}
    HDC Get() const { return get().dc; }
};

// GetWindowDC / ReleaseDC: the DC of the whole window, frame included.
class AutoReleaseDC : public Ravix::UniqueAny<GdiPolicy::WindowDc>
{
public:
    explicit AutoReleaseDC(HWND window) : UniqueAny(GdiPolicy::WindowDcValue{window, GetWindowDC(window)}) {}
    HDC Get() const { return get().dc; }
};

// SelectObject, then SelectObject of the object it replaced.
class AutoSelectObject : public Ravix::UniqueAny<GdiPolicy::Selection>
{
public:
    AutoSelectObject(HDC dc, HGDIOBJ object) : UniqueAny(GdiPolicy::SelectionValue{dc, SelectObject(dc, object)}) {}
    // The object that was selected before.
    HGDIOBJ Get() const { return get().previous; }
};

// BeginPaint / EndPaint.
class PaintScope : public Ravix::UniqueAny<GdiPolicy::Painting>
{
public:
    explicit PaintScope(HWND window) : UniqueAny(Begin(window)) {}
    HDC Get() const { return get().dc; }
    PAINTSTRUCT Paint() const { return get().paint; }

private:
    static GdiPolicy::PaintingValue Begin(HWND window)
    {
        GdiPolicy::PaintingValue value{window, {}, nullptr};
        value.dc = BeginPaint(window, &value.paint);
        return value;
    }
};

// GDI objects released with DeleteObject.
template <class Handle> class GdiObjectScope : public Ravix::UniqueAny<GdiPolicy::GdiObject<Handle>>
{
public:
    explicit GdiObjectScope(Handle handle) : Ravix::UniqueAny<GdiPolicy::GdiObject<Handle>>(handle) {}
    Handle Get() const { return this->get(); }
};

class AutoFont : public GdiObjectScope<HFONT>
{
public:
    explicit AutoFont(const LOGFONTW& font) : GdiObjectScope(CreateFontIndirectW(&font)) {}
};

class AutoBrush : public GdiObjectScope<HBRUSH>
{
public:
    explicit AutoBrush(const LOGBRUSH& brush) : GdiObjectScope(CreateBrushIndirect(&brush)) {}
    // Takes an existing brush (such as CreatePatternBrush's).
    explicit AutoBrush(HBRUSH brush) : GdiObjectScope(brush) {}
};

class AutoBitmap : public GdiObjectScope<HBITMAP>
{
public:
    explicit AutoBitmap(const BITMAP& bitmap) : GdiObjectScope(CreateBitmapIndirect(&bitmap)) {}
};
