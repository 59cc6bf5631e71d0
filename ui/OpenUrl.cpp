/*
 * Opens a URL, from Windows Vista on preferably through the running desktop shell.
 * OpenUrlThroughDesktopShell walks by COM from the desktop window to its browser, view and
 * application object, and calls ShellExecute there, so the launch happens in the shell's process
 * and not in this one. Each step needs the pointer from the step before and returns early on
 * failure. OpenUrl falls back to a direct ShellExecuteW.
 */
#include "ui/OpenUrl.h"

#include <exdisp.h>
#include <shellapi.h>
#include <shldisp.h>
#include <shlobj.h>
#include <shlguid.h>

#include "winsys/ComCls.h"
#include "winsys/UniqueHandle.h"
#include "winsys/WindowsVersion.h"

namespace {
// An interface pointer filled by a call's out parameter; released with the COM wrappers' rule.
template <class Interface> class ComOut : public Ravix::CComCls<Interface>
{
public:
    ComOut() = default;
    // To be used on an empty wrapper: the callee overwrites the pointer without releasing an
    // earlier one.
    void** Out() { return reinterpret_cast<void**>(&this->pointer); }
    Interface** Typed() { return &this->pointer; }
};

// The dispatch pointer from FindWindowSW is null with S_FALSE when there is no such window.
HRESULT NullIsFalse(HRESULT result, const void* pointer)
{
    return SUCCEEDED(result) && !pointer ? S_FALSE : result;
}

// A BSTR of a text, freed with SysFreeString.
class BStr : public Ravix::UniqueAny<Ravix::HandlePolicy::Simple<BSTR, nullptr, SysFreeString>>
{
public:
    explicit BStr(const std::wstring& text) : UniqueAny(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())))
    {}
};
} // namespace

HRESULT OpenUrlThroughDesktopShell(const std::wstring& url)
{
    ComOut<IShellWindows> windows;
    // COM must already be initialised on this thread; otherwise this call fails and OpenUrl takes
    // its fallback.
    HRESULT result =
        CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows, windows.Out());
    if (FAILED(result))
        return result;
    VARIANT desktop{};
    desktop.vt = VT_I4;
    desktop.lVal = CSIDL_DESKTOP;
    VARIANT empty{};
    empty.vt = VT_EMPTY;
    long handle = 0;
    ComOut<IDispatch> dispatch;
    result = windows->FindWindowSW(&desktop, &empty, SWC_DESKTOP, &handle, SWFO_NEEDDISPATCH, dispatch.Typed());
    // Compared with S_OK, since S_FALSE passes as success and the null pointer would be used next.
    if ((result = NullIsFalse(result, dispatch.Get())) != S_OK)
        return result;
    ComOut<IServiceProvider> provider;
    if (FAILED(result = dispatch->QueryInterface(IID_IServiceProvider, provider.Out())))
        return result;
    ComOut<IShellBrowser> browser;
    if (FAILED(result = provider->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, browser.Out())))
        return result;
    ComOut<IShellView> view;
    if (FAILED(result = browser->QueryActiveShellView(view.Typed())))
        return result;
    ComOut<IDispatch> background;
    // The background stands for the folder view as a whole, not for a selected item.
    if (FAILED(result = view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.Out())))
        return result;
    ComOut<IShellFolderViewDual> folderView;
    if (FAILED(result = background->QueryInterface(IID_IShellFolderViewDual, folderView.Out())))
        return result;
    ComOut<IDispatch> application;
    if (FAILED(result = folderView->get_Application(application.Typed())))
        return result;
    ComOut<IShellDispatch2> shell;
    if (FAILED(result = application->QueryInterface(IID_IShellDispatch2, shell.Out())))
        return result;
    const BStr file(url);
    const BStr verb(L"open");
    // An empty variant marks the arguments and the folder as omitted.
    VARIANT none{};
    none.vt = VT_EMPTY;
    VARIANT operation{};
    operation.vt = VT_BSTR;
    // Only borrowed: verb still owns the string and frees it, so the variant must not be cleared.
    operation.bstrVal = verb.get();
    // Shown normally, as ShellExecuteW is asked to: some shells read a missing show command as SW_HIDE.
    VARIANT show{};
    show.vt = VT_I4;
    show.lVal = SW_SHOWNORMAL;
    return shell->ShellExecute(file.get(), none, none, operation, show);
}

void OpenUrl(const std::wstring& url)
{
    // Anything but S_OK, S_FALSE included, leads to the direct call.
    if (IsAtLeast(CurrentWindowsVersion(), VER_PLATFORM_WIN32_NT, 6, 0) && OpenUrlThroughDesktopShell(url) == S_OK)
        return;
    ShellExecuteW(nullptr, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}
