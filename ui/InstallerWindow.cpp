/*
 * Runs the installer dialog from creation to its result. ShowInstallerWindow hands the caller's
 * data to DialogBoxParamW, and WM_INITDIALOG puts its address into the shared State(), from where
 * the handlers reach it through Data(). HandleMessage then passes commands, list notifications and
 * size messages to the functions that InstallerWindowParts.h declares. State() is one static
 * object for the process, so two of these windows cannot be open at once.
 */
#include "ui/InstallerWindow.h"

#include <richedit.h>

#include <algorithm>
#include <exception>
#include <string_view>

#include "foundation/CallNames.h"
#include "foundation/WException.h"
#include "core/ProductInfo.h"
#include "ui/ControlFont.h"
#include "ui/InstallerWindowParts.h"
#include "ui/InvalidArgument.h"
#include "ui/LicenceBackground.h"
#include "ui/PackageContentsWindow.h"
#include "ui/ResourceText.h"
#include "ui/RichText.h"
#include "ui/SubWnd.h"
#include "ui/SubWnd_HyperLink.h"
#include "ui/SubWnd_RichView.h"
#include "ui/WindowPlacement.h"

namespace InstallerWindowParts {
namespace {
constexpr std::wstring_view MissingDataText = L"lParam must point to a Data";
constexpr int BoldWeight = 700;

// Copies the window's own font with only the weight changed. The caller owns the result, which
// WM_NCDESTROY deletes; null means that the font could not be read or made.
HFONT CreateBoldFont(HWND window)
{
    LOGFONTW font{};
    if (!ControlLogFont(window, font))
        return nullptr;
    font.lfWeight = BoldWeight;
    return CreateFontIndirectW(&font);
}

void SetClassIcons(HWND window)
{
    HINSTANCE module = GetModuleHandleW(nullptr);
    // These calls change the window class, not just this window. LR_SHARED leaves the icons to the
    // system, so nothing here destroys them.
    SetClassLongPtrW(window, GCLP_HICON,
                     reinterpret_cast<LONG_PTR>(
                         LoadImageW(module, MAKEINTRESOURCEW(IDI_INSTALLER_LARGE), IMAGE_ICON, 0, 0, LR_SHARED)));
    SetClassLongPtrW(window, GCLP_HICONSM,
                     reinterpret_cast<LONG_PTR>(
                         LoadImageW(module, MAKEINTRESOURCEW(IDI_INSTALLER_SMALL), IMAGE_ICON, 0, 0, LR_SHARED)));
}

// The installed default site cannot be installed anew.
void LockDefaultSiteChoice(const Window& window)
{
    const ExistingInstallations& installations = Data().installations;
    if (std::none_of(installations.begin(), installations.end(), IsDefaultSite))
        return;
    // The choice moves to the named site before the button is disabled, so a disabled button is
    // never left checked.
    window.CheckRadio(IDC_NEW_DEFAULT_SITE, IDC_NEW_NAMED_SITE, IDC_NEW_NAMED_SITE);
    HWND defaultSite = window.Item(IDC_NEW_DEFAULT_SITE);
    SetWindowLongPtrW(defaultSite, GWL_STYLE, GetWindowLongPtrW(defaultSite, GWL_STYLE) & ~(WS_GROUP | WS_TABSTOP));
    EnableWindow(defaultSite, FALSE);
}

void OnInitDialog(const Window& window, InstallerWindowData* data)
{
    WindowState& state = State();
    // Drops what an earlier window left behind, such as its highlighted row; it has to come before
    // the fields are filled.
    state = WindowState{};
    state.data = data;
    // A value other than zero here lets HandleMessage act on messages, so state.data must be set
    // first.
    SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(data));
    state.initialLocation = data->installDir;
    state.boldFont = CreateBoldFont(window);
    SetClassIcons(window);
    GrowToWorkArea(window);
    PlaceWindow(window, nullptr, Placement::WorkArea);
    SetWindowTextW(window, (std::wstring(ProductName) + L" " + std::wstring(ProductVersion) + L" Installer").c_str());

    AttachSubWnd(window.Item(IDC_PACKAGE_LINK), RefPtr<SubWnd>(new SubWnd_HyperLink(std::wstring(), std::wstring())));
    AttachSubWnd(window.Item(IDC_WEB_PAGE_LINK), RefPtr<SubWnd>(new SubWnd_HyperLink(std::wstring(ProductWebPage))));
    HWND licence = window.Item(IDC_LICENCE_TEXT);
    SendMessageW(licence, EM_SETBKGNDCOLOR, 0, LicenceBackgroundColourFor(window));
    SetRichText(licence, ResourceText(IDR_LICENCE_AGREEMENT), SF_RTF);
    AttachSubWnd(licence, RefPtr<SubWnd>(new SubWnd_RichView));
    CheckDlgButton(window, IDC_ACCEPT_LICENCE, data->acceptEULA ? BST_CHECKED : BST_UNCHECKED);
    AttachSubWnd(window.Item(IDC_LOCATION_LINK), RefPtr<SubWnd>(new SubWnd_HyperLink(std::wstring(), std::wstring())));
    CheckDlgButton(window, IDC_START_CONTROL_PANEL, data->startControlPanel ? BST_CHECKED : BST_UNCHECKED);

    // Comes before AddBottomAnchors, whose table has a row for this control.
    CreateReasonLine(window);
    state.anchors = RefPtr<SubWnd_AnchorCtrl>(new SubWnd_AnchorCtrl);
    AddBottomAnchors(window);
    // Changes the left anchor of the name box, so the bottom anchors must exist by now.
    FitNamedSitePrefix(window);
    LockDefaultSiteChoice(window);
    const int listHeight = SetUpSiteList(window);
    if (!data->installations.empty())
        AddListAnchor(window);
    // listHeight is in dialog units and is added to the bottom distance of the controls above the
    // list: with 30, the existing-site button's 100 + 18 becomes 148.
    AddTopAnchors(window, listHeight);
    state.anchors->ApplyAnchors(window);
    AttachSubWnd(window, RefPtr<SubWnd>(state.anchors));

    state.packageTemplate = PackageContentsTemplate();
    ApplyAcceptState(window, window.DialogFont());
    // The licence view never shows the focus: the accept box, the first thing to do, has it instead.
    SetFocus(window.Item(data->acceptEULA ? IDC_LOCATION : IDC_ACCEPT_LICENCE));
    SendMessageW(window, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    // Comes last because the edit's EN_CHANGE runs RefreshSiteChoice as if the user had typed the
    // location, which needs the controls and the list in place.
    SetLocationText(window, state.initialLocation);
}

INT_PTR HandleMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    const Window window(handle);
    if (message == WM_INITDIALOG)
    {
        if (lParam == 0)
            throw StrInvalidArgument(MissingDataText);
        OnInitDialog(window, reinterpret_cast<InstallerWindowData*>(lParam));
        // FALSE keeps the focus that OnInitDialog set; TRUE would let the dialog manager choose
        // it.
        return FALSE;
    }
    // Messages arrive before WM_INITDIALOG too, when Data() would still follow a null pointer.
    if (GetWindowLongPtrW(handle, DWLP_USER) == 0)
        return FALSE;
    switch (message)
    {
    case WM_COMMAND:
        OnCommand(window, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_NOTIFY: {
        NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
        SetResult(handle, 0);
        if (header->idFrom == IDC_SITE_LIST)
            OnListNotify(window, header);
        return TRUE;
    }
    case WM_SIZE:
        OnSize(window, lParam);
        return FALSE;
    case WM_GETMINMAXINFO:
        OnGetMinMaxInfo(window, reinterpret_cast<MINMAXINFO*>(lParam));
        return TRUE;
    case PackageContentsClosed:
        // Lets the next click on the package link create a new window instead of focusing a closed
        // one.
        State().packageWindow = nullptr;
        return TRUE;
    case WM_NCDESTROY:
        // The child controls are gone by WM_NCDESTROY, so none of them still draws with the font.
        if (State().boldFont)
            DeleteObject(State().boldFont);
        State().boldFont = nullptr;
        State().anchors = RefPtr<SubWnd_AnchorCtrl>();
        return FALSE;
    default:
        return FALSE;
    }
}

// An exception must not unwind through the system's dialog code: it ends the window and is raised again
// once DialogBoxParamW has returned.
INT_PTR CALLBACK InstallerWindowProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    try
    {
        return HandleMessage(handle, message, wParam, lParam);
    }
    catch (...)
    {
        // Keeps the first exception; a later one raised while the dialog closes does not replace
        // it.
        if (!State().failure)
            State().failure = std::current_exception();
        EndDialog(handle, -1);
        return FALSE;
    }
}
} // namespace
} // namespace InstallerWindowParts

INT_PTR ShowInstallerWindow(InstallerWindowData& data)
{
    using namespace InstallerWindowParts;
    State().failure = nullptr;
    const INT_PTR result = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_INSTALLER), nullptr,
                                           InstallerWindowProc, reinterpret_cast<LPARAM>(&data));
    // Tested before the result, since a stored exception also ends the dialog with -1. The
    // exchange empties the static state, so the exception object does not live on there.
    if (State().failure)
        std::rethrow_exception(std::exchange(State().failure, nullptr));
    // A window that could not be made is a failure, not the user's Cancel.
    if (result == -1)
        throw SystemError(DialogBoxParamCall, GetLastError());
    return result;
}
