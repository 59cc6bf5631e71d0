#pragma once
// Subclassing a window with a reference-counted object that sees its messages first.
//
//   class MyCtrl : public SubWnd {
//       LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
//       { ...; return CallPrevProc(window, message, wParam, lParam); }
//   };
//   AttachSubWnd(control, new MyCtrl);   // the window holds a reference until WM_NCDESTROY
//
// A window carries up to SubWndSlotCount objects at once, each in a slot of its own (window property
// "TANDREL_SUBWND_<i>" and a window procedure serving only that slot); the object attached last sees the
// messages first.
#include <windows.h>

#include "ui/RefCountable.h"
#include "ui/RefPtr.h"

class SubWnd : public RefCountable
{
public:
    ~SubWnd() override = default;

    // Called once the object is attached to window (default: nothing).
    virtual void OnAttach(HWND window);
    // Every message of the window but WM_NCDESTROY; pass what is not handled to CallPrevProc.
    virtual LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;

    WNDPROC PrevProc() const { return m_prevProc; }

protected:
    LRESULT CallPrevProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) const
    {
        return CallWindowProcW(m_prevProc, window, message, wParam, lParam);
    }

private:
    friend bool AttachSubWnd(HWND window, const RefPtr<SubWnd>& object);
    friend bool DetachSubWnd(HWND window, const RefPtr<SubWnd>& object);

    // Takes object off window before the window ends, freeing its slot for the next AttachSubWnd. Only the
    // object attached last can be taken off (an object further down the chain is still called by the ones
    // above it): false otherwise.
    bool DetachSubWnd(HWND window, const RefPtr<SubWnd>& object);
    template <int Slot> friend LRESULT CALLBACK SubWndSlotProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    WNDPROC m_prevProc = nullptr;
};

constexpr int SubWndSlotCount = 10;

// Attaches object to window in the lowest free slot. False with the last error set when it fails:
// ERROR_OUT_OF_STRUCTURES when all slots are taken; the window then keeps its behaviour.
bool AttachSubWnd(HWND window, const RefPtr<SubWnd>& object);

// Takes object off window before the window ends, freeing its slot for the next AttachSubWnd. Only the
// object attached last can be taken off (an object further down the chain is still called by the ones
// above it): false otherwise.
bool DetachSubWnd(HWND window, const RefPtr<SubWnd>& object);
