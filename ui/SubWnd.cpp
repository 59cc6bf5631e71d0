/*
 * Puts reference-counted objects in front of a window's procedure. AttachSubWnd stores a holder in
 * a window property and installs the procedure of that slot; each slot procedure finds its holder
 * by the slot number compiled into it and calls the object's WndProc, which can pass the message
 * down through m_prevProc. The holder is freed on WM_NCDESTROY or by DetachSubWnd.
 */
#include "ui/SubWnd.h"

#include <array>
#include <string>
#include <utility>

namespace {
using Holder = RefPtr<SubWnd>;

const char* SlotName(int slot)
{
    // The names are built once and kept, since callers get a pointer into them.
    static const std::array<std::string, SubWndSlotCount> names = [] {
        std::array<std::string, SubWndSlotCount> all;
        for (int i = 0; i < SubWndSlotCount; ++i)
            all[i] = "TANDREL_SUBWND_" + std::to_string(i);
        return all;
    }();
    return names[slot].c_str();
}

Holder* SlotHolder(HWND window, int slot)
{
    return static_cast<Holder*>(GetPropA(window, SlotName(slot)));
}
} // namespace

template <int Slot> LRESULT CALLBACK SubWndSlotProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Holder* holder = SlotHolder(window, Slot);
    if (!holder)
        return 0;
    if (message == WM_NCDESTROY)
    {
        // Read before the holder is deleted, as that may delete the object too.
        const WNDPROC previous = (*holder)->m_prevProc;
        RemovePropA(window, SlotName(Slot));
        delete holder;
        return CallWindowProcW(previous, window, message, wParam, lParam);
    }
    // The object stays alive while it handles the message, whatever the message does to the window.
    const Holder keep = *holder;
    return keep->WndProc(window, message, wParam, lParam);
}

namespace {
template <int... Slots>
constexpr std::array<WNDPROC, sizeof...(Slots)> MakeSlotProcs(std::integer_sequence<int, Slots...>)
{
    return {&SubWndSlotProc<Slots>...};
}
constexpr std::array<WNDPROC, SubWndSlotCount> SlotProcs =
    MakeSlotProcs(std::make_integer_sequence<int, SubWndSlotCount>());
} // namespace

void SubWnd::OnAttach(HWND) {}

bool AttachSubWnd(HWND window, const RefPtr<SubWnd>& object)
{
    int slot = 0;
    while (slot < SubWndSlotCount && SlotHolder(window, slot))
        ++slot;
    if (slot == SubWndSlotCount)
    {
        SetLastError(ERROR_OUT_OF_STRUCTURES);
        return false;
    }
    auto* holder = new Holder(object);
    // The property must be there before the procedure is replaced: a slot procedure without a
    // holder answers 0 and passes nothing on.
    if (!SetPropA(window, SlotName(slot), holder))
    {
        delete holder;
        return false;
    }
    const auto previous =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SlotProcs[slot])));
    if (!previous)
    {
        // Saved because the cleanup calls may overwrite the error the caller is to see.
        const DWORD error = GetLastError();
        RemovePropA(window, SlotName(slot));
        delete holder;
        SetLastError(error);
        return false;
    }
    // There is one previous procedure per object, so an object can serve one window at a time.
    object->m_prevProc = previous;
    object->OnAttach(window);
    return true;
}

bool DetachSubWnd(HWND window, const RefPtr<SubWnd>& object)
{
    const auto current = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
    for (int slot = 0; slot < SubWndSlotCount; ++slot)
    {
        Holder* holder = SlotHolder(window, slot);
        if (!holder || holder->Get() != object.Get())
            continue;
        // Another procedure on top still calls this slot's one, so unhooking here would cut that
        // one off as well.
        if (current != SlotProcs[slot])
            return false;
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(object->m_prevProc));
        RemovePropA(window, SlotName(slot));
        delete holder;
        return true;
    }
    return false;
}
