/*
 * Runs the control panel as a modeless dialog with its own message loop, one panel per title and
 * session. RunControlPanel owns the PanelState and passes its address through WM_INITDIALOG to the
 * dialog, where PanelProc finds it again for later messages. A timer and each start or stop
 * request lead to Refresh, which asks for the service's state anew. Closing stores the window
 * position and destroys the dialog, and WM_DESTROY then ends the loop.
 */
#include "programs/TssCtrl/ControlPanelWindow.h"

#include "winsys/UniqueHandle.h"
#include "core/SiteNames.h"
#include "programs/TssCtrl/ControlPanelIds.h"
#include "programs/TssCtrl/PanelSettings.h"
#include "programs/TssCtrl/ServiceState.h"

namespace {

constexpr UINT_PTR RefreshTimer = 1;
constexpr UINT RefreshMs = 1000;
constexpr wchar_t DialogClass[] = L"#32770";
constexpr wchar_t ServiceActionFailed[] = L"The service could not be ";

struct PanelState
{
    std::wstring title;
    std::wstring serviceName;
};

void Refresh(HWND dialog, const PanelState& state)
{
    const DWORD serviceState = QueryServiceState(state.serviceName);
    SetDlgItemTextW(dialog, IDC_SERVICE_STATE, std::wstring(ServiceStateName(serviceState)).c_str());
    // Each button is enabled in exactly one state, so both are disabled while the service is
    // starting or stopping and when its state could not be read.
    EnableWindow(GetDlgItem(dialog, IDC_START_SERVICE), serviceState == SERVICE_STOPPED);
    EnableWindow(GetDlgItem(dialog, IDC_STOP_SERVICE), serviceState == SERVICE_RUNNING);
}

void ReportFailure(HWND dialog, const PanelState& state, const wchar_t* action)
{
    const std::wstring text = std::wstring(ServiceActionFailed) + action + L".";
    MessageBoxW(dialog, text.c_str(), state.title.c_str(), MB_ICONERROR);
}

void Initialise(HWND dialog, PanelState& state)
{
    // Only the address is stored, so the state must outlive the dialog; it is a local of
    // RunControlPanel, which stays in its loop until the dialog is destroyed.
    SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(&state));
    SetWindowTextW(dialog, state.title.c_str());
    if (const std::optional<POINT> position = LoadPanelPosition(state.serviceName))
        SetWindowPos(dialog, nullptr, position->x, position->y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Refresh(dialog, state);
    SetTimer(dialog, RefreshTimer, RefreshMs, nullptr);
}

void Close(HWND dialog, const PanelState& state)
{
    KillTimer(dialog, RefreshTimer);
    // The normal position is that of the restored window, so closing a minimised panel does not
    // store the place of its minimised form.
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (GetWindowPlacement(dialog, &placement))
        SavePanelPosition(state.serviceName, {placement.rcNormalPosition.left, placement.rcNormalPosition.top});
    // A dialog made by CreateDialogParamW is ended with DestroyWindow; EndDialog is for modal
    // dialogs.
    DestroyWindow(dialog);
}

INT_PTR CALLBACK PanelProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG has stored the address. Windows sends some messages, such as
    // WM_SETFONT, before that, hence the tests of state below.
    auto* state = reinterpret_cast<PanelState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message)
    {
    case WM_INITDIALOG:
        Initialise(dialog, *reinterpret_cast<PanelState*>(lParam));
        return TRUE;
    case WM_TIMER:
        if (state)
            Refresh(dialog, *state);
        return TRUE;
    case WM_COMMAND:
        if (!state)
            return FALSE;
        switch (LOWORD(wParam))
        {
        case IDC_START_SERVICE:
            if (!StartSiteServiceNow(state->serviceName))
                ReportFailure(dialog, *state, L"started");
            Refresh(dialog, *state);
            return TRUE;
        case IDC_STOP_SERVICE:
            if (!StopSiteServiceNow(state->serviceName))
                ReportFailure(dialog, *state, L"stopped");
            Refresh(dialog, *state);
            return TRUE;
        // IsDialogMessageW turns the Escape key into this command, so Escape closes the panel just
        // as WM_CLOSE does.
        case IDCANCEL:
            Close(dialog, *state);
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE:
        if (state)
            Close(dialog, *state);
        return TRUE;
    case WM_DESTROY:
        PostQuitMessage(0);
        return TRUE;
    }
    return FALSE;
}

// Tells whether a panel with this title is already open in the session, and keeps the mutex for as
// long as the object lives. handle_ must stay declared before alreadyOpen_, because GetLastError
// has to be read after CreateMutexW has run.
class PanelMutex
{
public:
    explicit PanelMutex(const std::wstring& title)
        : handle_(CreateMutexW(nullptr, FALSE, (L"Local\\" + title).c_str())),
          alreadyOpen_(GetLastError() == ERROR_ALREADY_EXISTS)
    {}
    bool AlreadyOpen() const { return alreadyOpen_; }

private:
    Ravix::UniqueHandle handle_;
    bool alreadyOpen_;
};

} // namespace

DWORD RunControlPanel(const std::wstring& siteName, bool minimised)
{
    PanelState state{ControlPanelTitle(siteName), ServiceNameForSite(siteName)};
    const PanelMutex mutex(state.title);
    if (mutex.AlreadyOpen())
    {
        // The search relies on the title that Initialise sets. If the other panel has no such
        // window at this moment, this process still ends with 0 and shows nothing.
        if (const HWND open = FindWindowW(DialogClass, state.title.c_str()))
        {
            ShowWindow(open, SW_RESTORE);
            SetForegroundWindow(open);
        }
        return 0;
    }
    const HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_CONTROL_PANEL), nullptr,
                                           PanelProc, reinterpret_cast<LPARAM>(&state));
    if (!dialog)
        return 1;
    ShowWindow(dialog, minimised ? SW_SHOWMINNOACTIVE : SW_SHOWNORMAL);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
    {
        // Handles Tab, Enter and Escape for the dialog; a message it has processed must not be
        // dispatched a second time.
        if (!IsDialogMessageW(dialog, &message))
        {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return 0;
}
