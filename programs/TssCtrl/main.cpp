// TssCtrl.exe: the site's control panel.
//   TssCtrl [-startMinimized]   the panel of the site named by this program's folder
//   TssCtrl -uninstall          the panel's uninstallation step: closes an open panel of the site and
//                               removes the panel's per-user settings
#include <windows.h>

#include "winsys/DllSearch.h"
#include "core/SiteNames.h"
#include "programs/common/ControlPanelNames.h"
#include "programs/common/OwnExecutable.h"
#include "programs/TssCtrl/ControlPanelWindow.h"
#include "programs/TssCtrl/PanelSettings.h"

namespace {

constexpr DWORD UsageError = 2;
constexpr DWORD CloseWaitMs = 5000;

// Closes an open panel of the site and waits briefly for it to go.
void CloseOpenPanel(const std::wstring& title)
{
    const HWND open = FindWindowW(L"#32770", title.c_str());
    if (!open)
        return;
    PostMessageW(open, WM_CLOSE, 0, 0);
    for (DWORD waited = 0; waited < CloseWaitMs && IsWindow(open); waited += 100)
        Sleep(100);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    Ravix::RestrictDllSearchToSystemFolder();
    const std::wstring siteName = OwnSiteName();
    if (argc > 2)
        return UsageError;
    if (argc == 2 && _wcsicmp(argv[1], std::wstring(ControlPanelName::UninstallSwitch).c_str()) == 0)
    {
        CloseOpenPanel(ControlPanelTitle(siteName));
        RemovePanelSettings(ServiceNameForSite(siteName));
        return 0;
    }
    const bool minimised =
        argc == 2 && _wcsicmp(argv[1], std::wstring(ControlPanelName::StartMinimizedSwitch).c_str()) == 0;
    if (argc == 2 && !minimised)
        return UsageError;
    return static_cast<int>(RunControlPanel(siteName, minimised));
}
