#include "ui/SubWnd_AnchorCtrl.h"

#include "ui/WindowGeometry.h"

namespace {
void Move(HWND dialog, HWND control, const Anchor& anchor, int clientWidth, int clientHeight)
{
    if (!anchor.IsSet() || !IsWindow(control))
        return;
    RECT current{};
    GetWindowRect(control, &current);
    const RECT moved = AnchoredRect(anchor, ScreenToClientRect(dialog, current), clientWidth, clientHeight);
    // Controls move one after another: the pixels at a control's former place may already show another
    // control moved there, so the control is drawn afresh instead of having its former pixels copied.
    SetWindowPos(control, nullptr, moved.left, moved.top, Width(moved), Height(moved),
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
    if (anchor.repaint >= 0)
        InvalidateRect(control, nullptr, anchor.repaint > 0);
}
} // namespace

void SubWnd_AnchorCtrl::SetAnchor(WORD controlId, int left, int top, int right, int bottom, bool hasRepaint, bool erase)
{
    m_byId[controlId] = Anchor{left, top, right, bottom, !hasRepaint ? Anchor::None : (erase ? 1 : 0)};
}

void SubWnd_AnchorCtrl::ApplyAnchors(HWND dialog)
{
    const SIZE client = ClientSize(dialog);
    Apply(dialog, client.cx, client.cy);
}

void SubWnd_AnchorCtrl::Apply(HWND dialog, int clientWidth, int clientHeight)
{
    for (const auto& [control, anchor] : m_byWindow)
        Move(dialog, control, anchor, clientWidth, clientHeight);
    for (const auto& [id, anchor] : m_byId)
        Move(dialog, GetDlgItem(dialog, id), anchor, clientWidth, clientHeight);
}

LRESULT SubWnd_AnchorCtrl::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = CallPrevProc(window, message, wParam, lParam);
    if (message == WM_SIZE && wParam != SIZE_MINIMIZED)
        Apply(window, LOWORD(lParam), HIWORD(lParam));
    return result;
}
