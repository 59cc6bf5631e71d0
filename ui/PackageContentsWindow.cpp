/*
 * Builds and runs a modeless dialog whose client area is filled by a read-only rich edit showing
 * an RTF resource. The template function makes the dialog image, the create function turns it into
 * a window, and PackageContentsProc handles the messages; WM_INITDIALOG adds the text and installs
 * a message hook on the thread. Hook and window handle live in one static KeyRoute, so the code
 * serves a single such window at a time. WM_DESTROY clears both and then notifies the owner.
 */
#include "ui/PackageContentsWindow.h"

#include <richedit.h>

#include <string>

#include "winsys/UniqueHandle.h"
#include "core/ProductInfo.h"
#include "ui/DialogUnits.h"
#include "ui/DlgTmpl.h"
#include "ui/NonClientMetrics.h"
#include "ui/ResourceText.h"
#include "ui/RichEditLink.h"
#include "ui/RichText.h"
#include "ui/SubWnd.h"
#include "ui/SubWnd_AnchorCtrl.h"
#include "ui/SubWnd_RichView.h"
#include "ui/WindowPlacement.h"
#include "package/ResourceIds.h"

namespace {
constexpr DWORD WindowStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFOREGROUND;
constexpr short WidthUnits = 190;
constexpr short HeightUnits = 190;
constexpr int MinWidthUnits = 150;
constexpr int MinHeightUnits = 100;
constexpr DWORD TextStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_READONLY | ES_MULTILINE;
constexpr const wchar_t* DialogFontName = L"MS Shell Dlg";

void Unhook(HHOOK hook)
{
    UnhookWindowsHookEx(hook);
}
using UniqueHook = Ravix::UniqueAny<Ravix::HandlePolicy::Simple<HHOOK, nullptr, Unhook>>;

// The window is modeless under the installer window's modal loop, which gives only its own dialog the
// dialog keys; that loop passes every message to the thread's message filter first, which gives this
// window its keys (Escape closes it).
struct KeyRoute
{
    HWND window = nullptr;
    UniqueHook hook;
    // True while MessageFilter is inside IsDialogMessageW, so the nested filter call goes on to
    // the next hook instead of recursing without end.
    bool routing = false;
};

KeyRoute& Route()
{
    static KeyRoute route;
    return route;
}

LRESULT CALLBACK MessageFilter(int code, WPARAM wParam, LPARAM lParam)
{
    KeyRoute& route = Route();
    MSG* message = reinterpret_cast<MSG*>(lParam);
    // IsDialogMessageW calls the filter again.
    if (code == MSGF_DIALOGBOX && !route.routing && route.window && message &&
        (message->hwnd == route.window || IsChild(route.window, message->hwnd)))
    {
        route.routing = true;
        const BOOL handled = IsDialogMessageW(route.window, message);
        route.routing = false;
        // TRUE tells the modal loop that the message is used up; IsDialogMessageW has already
        // dispatched it, and the loop would do so a second time.
        if (handled)
            return TRUE;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void OnInitDialog(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    PlaceWindow(window, nullptr, Placement::Cursor);
    HWND text = CreateWindowExW(0, L"RichEdit20W", L"", TextStyle, 0, 0, client.right, client.bottom, window, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (!text)
        return;
    SendMessageW(text, WM_SETFONT, SendMessageW(window, WM_GETFONT, 0, 0), FALSE);
    // ENM_LINK is added to the mask already set; without it the control sends no EN_LINK and a
    // click on a link would do nothing.
    SendMessageW(text, EM_SETEVENTMASK, 0, SendMessageW(text, EM_GETEVENTMASK, 0, 0) | ENM_LINK);
    SendMessageW(text, EM_SETBKGNDCOLOR, 0, GetSysColor(COLOR_INFOBK));
    SendMessageW(text, EM_AUTOURLDETECT, TRUE, 0);
    SetRichText(text, ResourceText(IDR_PACKAGE_CONTENTS), SF_RTF);
    AttachSubWnd(text, RefPtr<SubWnd>(new SubWnd_RichView));
    RefPtr<SubWnd_AnchorCtrl> anchors(new SubWnd_AnchorCtrl);
    Anchor& fill = anchors->AnchorOf(text);
    // Distance 0 to all four client edges: the control is resized with the dialog on WM_SIZE and
    // goes on filling it.
    fill.left = fill.top = fill.right = fill.bottom = 0;
    fill.repaint = Anchor::None;
    AttachSubWnd(window, RefPtr<SubWnd>(anchors));
    Route().window = window;
    // A null module with the current thread's id limits the hook to this thread, which is also the
    // one that must run the modal loop for the keys to arrive.
    Route().hook.reset(SetWindowsHookExW(WH_MSGFILTER, MessageFilter, nullptr, GetCurrentThreadId()));
}

void OnGetMinMaxInfo(HWND window, MINMAXINFO* info)
{
    NONCLIENTMETRICSW metrics;
    if (!ReadNonClientMetrics(metrics))
        return;
    // The limits are window sizes, not client sizes: dialog units are converted to pixels, then
    // caption, borders and a few pixels are added. When the metrics cannot be read, the system's
    // own minimum stays in force.
    info->ptMinTrackSize.x = DialogUnits(window).X(MinWidthUnits) + 2 * metrics.iBorderWidth + 6;
    info->ptMinTrackSize.y =
        DialogUnits(window).Y(MinHeightUnits) + metrics.iSmCaptionHeight + 2 * metrics.iBorderWidth + 7;
}

INT_PTR CALLBACK PackageContentsProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_INITDIALOG:
        OnInitDialog(window);
        return TRUE;
    case WM_GETMINMAXINFO:
        OnGetMinMaxInfo(window, reinterpret_cast<MINMAXINFO*>(lParam));
        return TRUE;
    case WM_NOTIFY:
        if (reinterpret_cast<NMHDR*>(lParam)->code != EN_LINK)
            return FALSE;
        OnRichEditLink(*reinterpret_cast<ENLINK*>(lParam));
        return TRUE;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of a system command itself, so they are masked off:
        // 0xF063 & 0xFFF0 gives 0xF060, which is SC_CLOSE.
        if ((wParam & 0xFFF0) != SC_CLOSE)
            return FALSE;
        DestroyWindow(window);
        return TRUE;
    case WM_COMMAND:
        // Escape (the text view closes its dialog) and the dialog keys' Cancel.
        if (LOWORD(wParam) != IDCANCEL)
            return FALSE;
        DestroyWindow(window);
        return TRUE;
    case WM_DESTROY:
        // The route is emptied before the owner is told, so the owner's handler already finds no
        // hook and no window registered here.
        Route().hook.reset();
        Route().window = nullptr;
        SendMessageW(GetParent(window), PackageContentsClosed, 0, 0);
        return FALSE;
    default:
        return FALSE;
    }
}
} // namespace

std::vector<BYTE> PackageContentsTemplate()
{
    DlgTmpl dialog;
    dialog.SetStyle(WindowStyle);
    dialog.SetExStyle(WS_EX_TOOLWINDOW);
    dialog.SetSize(WidthUnits, HeightUnits);
    dialog.SetTitle(std::wstring(ProductName) + L" " + std::wstring(ProductVersion) + L" Package Contents");
    dialog.SetFont(DialogFontName);
    return dialog.Build();
}

HWND CreatePackageContentsWindow(HWND owner, const std::vector<BYTE>& templateImage)
{
    return CreateDialogIndirectParamW(GetModuleHandleW(nullptr),
                                      reinterpret_cast<const DLGTEMPLATE*>(templateImage.data()), owner,
                                      PackageContentsProc, 0);
}
