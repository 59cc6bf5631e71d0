#pragma once
// What the pieces of the installer window share: its state, the window's own controls and the handlers
// each piece gives the dialog procedure.
#include <windows.h>
#include <commctrl.h>

#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "core/ExistingInstallation.h"
#include "core/SiteNames.h"
#include "ui/DialogUnits.h"
#include "ui/InstallerWindow.h"
#include "ui/RefPtr.h"
#include "ui/SubWnd_AnchorCtrl.h"
#include "package/ResourceIds.h"

namespace InstallerWindowParts {
// The line beside the location that says why Install is disabled, or where a relative location installs;
// the window creates it (dialog resource 103 stays as it is).
inline constexpr int IDC_REASON_LINE = 1018;

// The one installer window of the process.
struct WindowState
{
    InstallerWindowData* data = nullptr;
    std::wstring initialLocation;
    int highlightedRow = -1;
    bool updatingControls = false;
    HFONT boldFont = nullptr;
    HWND packageWindow = nullptr;
    // Where a new named site's folder goes: taken when the named-site choice is made or the location edited.
    std::wstring namedSiteFolder;
    std::vector<BYTE> packageTemplate;
    RefPtr<SubWnd_AnchorCtrl> anchors;
    std::exception_ptr failure;
};

inline WindowState& State()
{
    static WindowState state;
    return state;
}

// Sets updatingControls for its scope, so the notifications of the window's own changes are not taken as
// user input.
class UpdatingControls
{
public:
    UpdatingControls() : previous_(State().updatingControls) { State().updatingControls = true; }
    ~UpdatingControls() { State().updatingControls = previous_; }
    UpdatingControls(const UpdatingControls&) = delete;
    UpdatingControls& operator=(const UpdatingControls&) = delete;

private:
    bool previous_;
};

inline bool IsDefaultSite(const ExistingInstallation& record)
{
    const std::wstring& defaultName = DefaultSiteNames().defaultName;
    return SiteNamesEqual(record.uninstallKeyName, defaultName) || SiteNamesEqual(record.counterpartName, defaultName);
}

class Window
{
public:
    explicit Window(HWND handle) : handle_(handle) {}

    HWND Item(int id) const { return GetDlgItem(handle_, id); }
    bool Checked(int id) const { return IsDlgButtonChecked(handle_, id) == BST_CHECKED; }
    bool Enabled(int id) const { return IsWindowEnabled(Item(id)) != FALSE; }
    void CheckRadio(int first, int last, int id) const { CheckRadioButton(handle_, first, last, id); }
    void Uncheck(int id) const
    {
        if (Checked(id))
            CheckDlgButton(handle_, id, BST_UNCHECKED);
    }
    void SetText(int id, std::wstring_view text) const { SetDlgItemTextW(handle_, id, std::wstring(text).c_str()); }
    void SetInstallCaption(std::wstring_view caption) const { SetText(IDOK, caption); }
    HFONT DialogFont() const { return reinterpret_cast<HFONT>(SendMessageW(handle_, WM_GETFONT, 0, 0)); }
    void SetFont(int id, HFONT font) const { SendMessageW(Item(id), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE); }
    int X(int units) const { return DialogUnits(handle_).X(units); }
    int Y(int units) const { return DialogUnits(handle_).Y(units); }
    void SelectRow(int row) const
    {
        LVITEMW item{};
        item.stateMask = LVIS_SELECTED;
        item.state = LVIS_SELECTED;
        SendMessageW(Item(IDC_SITE_LIST), LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
    }
    operator HWND() const { return handle_; }

private:
    HWND handle_;
};

inline InstallerWindowData& Data()
{
    return *State().data;
}

inline void SetLocationText(const Window& window, std::wstring_view location)
{
    window.SetText(IDC_LOCATION, location);
}

inline void SetResult(HWND window, LRESULT result)
{
    SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
}

// Commands: what the buttons, radio buttons, links and edits do.
void ApplyAcceptState(const Window& window, HFONT dialogFont);
void OnCommand(const Window& window, WORD id, WORD code);

// The list of existing sites.
int SetUpSiteList(const Window& window);
void OnListNotify(const Window& window, NMHDR* header);

// Layout: the window's size, the controls the window adds or fits, and the anchors that keep them in place.
void GrowToWorkArea(const Window& window);
void CreateReasonLine(const Window& window);
void FitNamedSitePrefix(const Window& window);
void AddBottomAnchors(const Window& window);
void AddListAnchor(const Window& window);
void AddTopAnchors(const Window& window, int listHeight);
void OnSize(const Window& window, LPARAM lParam);
void OnGetMinMaxInfo(const Window& window, MINMAXINFO* info);
} // namespace InstallerWindowParts
