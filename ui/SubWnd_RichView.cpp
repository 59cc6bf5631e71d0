#include "ui/SubWnd_RichView.h"

#include <richedit.h>
#include <windowsx.h>

namespace {
// Reads the format through the selection; the view keeps the place it is scrolled to.
bool IsLinkAt(HWND view, POINT client)
{
    POINTL point{client.x, client.y};
    const auto character = static_cast<LONG>(SendMessageW(view, EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&point)));
    POINT scrolled{};
    SendMessageW(view, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scrolled));
    SendMessageW(view, EM_SETSEL, character, character + 1);
    CHARFORMATW format{};
    format.cbSize = sizeof format;
    format.dwMask = CFM_LINK;
    SendMessageW(view, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    SendMessageW(view, EM_SETSEL, 0, 0);
    SendMessageW(view, EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scrolled));
    return (format.dwEffects & CFE_LINK) != 0;
}
} // namespace

LRESULT SubWnd_RichView::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_SETFOCUS:
        return 0;
    case WM_GETDLGCODE:
        // A dialog selects the whole text of a control it gives the focus that claims the selection, and the
        // view would scroll to its end.
        return CallPrevProc(window, message, wParam, lParam) & ~DLGC_HASSETSEL;
    case WM_MOUSEWHEEL:
        if (GET_KEYSTATE_WPARAM(wParam) == MK_CONTROL)
            return 0;
        break;
    case WM_SETCURSOR: {
        if (const LRESULT answer = SendMessageW(GetParent(window), WM_SETCURSOR, wParam, lParam))
            return answer;
        POINT cursor{};
        GetCursorPos(&cursor);
        ScreenToClient(window, &cursor);
        HCURSOR shape = LoadCursorW(nullptr, IDC_ARROW);
        if (IsLinkAt(window, cursor))
            if (HCURSOR hand = LoadCursorW(nullptr, IDC_HAND))
                shape = hand;
        SetCursor(shape);
        return TRUE;
    }
    default:
        break;
    }
    return CallPrevProc(window, message, wParam, lParam);
}
