// The list of existing sites: its rows, its height and the highlight of the chosen row.
#include "ui/InstallerWindowParts.h"

#include <algorithm>

#include "ui/ControlFont.h"
#include "ui/GdiScope.h"

namespace InstallerWindowParts {
namespace {
constexpr int MaxListRows = 4;
constexpr int ListRowUnits = 10;
// The height reported when the control refuses even its first resize, so the caller still gets a
// usable number.
constexpr int ListFallbackUnits = 12;
// No list grows taller than the window's own template.
constexpr int ListMaxUnits = 262;
// The version column is this many units wide plus the measured pixel width of the version
// information.
constexpr int VersionColumnUnits = 30;
constexpr int SiteColumnUnits = 105;
constexpr size_t LongestShownVersionInfo = 50;

// Changes the height only: the width is read back from the window, and position and z-order stay.
// False when either call fails.
bool SetHeight(HWND control, int height)
{
    RECT rect;
    if (!GetWindowRect(control, &rect))
        return false;
    return SetWindowPos(control, nullptr, 0, 0, rect.right - rect.left, height,
                        SWP_NOMOVE | SWP_NOZORDER | SWP_NOOWNERZORDER) != FALSE;
}

// Tall enough for up to four rows; returns the height in dialog units.
int FitListHeight(const Window& window, HWND list, int rows)
{
    if (!SetHeight(list, window.Y(ListRowUnits)))
        return ListFallbackUnits;
    int height = ListRowUnits;
    // Grows one dialog unit at a time, because LVM_GETCOUNTPERPAGE counts only fully visible rows
    // and so accounts for the font in use. The height is raised only after a resize succeeded, so
    // the returned value matches what the control really has.
    while (SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0) < rows && height < ListMaxUnits)
    {
        if (!SetHeight(list, window.Y(height + 1)))
            break;
        ++height;
    }
    return height;
}

// The longest version information shorter than 50 characters (the first of equal lengths), in pixels.
int VersionInfoWidth(HWND list, const ExistingInstallations& installations)
{
    const std::wstring* longest = nullptr;
    for (const ExistingInstallation& record : installations)
        if (record.versionInfo.size() < LongestShownVersionInfo &&
            (!longest || record.versionInfo.size() > longest->size()))
            longest = &record.versionInfo;
    // Null when every text has 50 characters or more, empty when no record has any information;
    // both add no width.
    if (!longest || longest->empty())
        return 0;
    SIZE extent{};
    AutoGetDC dc(list);
    if (!dc)
        return 0;
    // The list's own font has to be selected first, since a fresh device context would measure
    // with its default font.
    AutoSelectObject font(dc.Get(), ControlFont(list));
    GetTextExtentPoint32W(dc.Get(), longest->c_str(), static_cast<int>(longest->size()), &extent);
    return extent.cx;
}

void AddColumn(HWND list, int index, int width)
{
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_WIDTH;
    column.fmt = LVCFMT_LEFT;
    column.cx = width;
    SendMessageW(list, LVM_INSERTCOLUMNW, index, reinterpret_cast<LPARAM>(&column));
}

void AddRow(HWND list, int row, const ExistingInstallation& record)
{
    // Local copies, because pszText needs a writable buffer that lives until both messages return.
    // Version "2.1" with information "beta" is shown as "2.1  beta".
    std::wstring name = record.uninstallKeyName;
    std::wstring version = record.version;
    if (!record.versionInfo.empty())
        version += L"  " + record.versionInfo;
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.pszText = name.data();
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    // Set only now: inserting needs subitem 0, and the version goes into the second column of the
    // row just made.
    item.iSubItem = 1;
    item.pszText = version.data();
    SendMessageW(list, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
}
} // namespace

// Fills the list of existing sites; returns its height in dialog units (0 when it is hidden).
int SetUpSiteList(const Window& window)
{
    const ExistingInstallations& installations = Data().installations;
    HWND list = window.Item(IDC_SITE_LIST);
    if (installations.empty())
    {
        ShowWindow(list, SW_HIDE);
        EnableWindow(window.Item(IDC_EXISTING_SITE), FALSE);
        return 0;
    }
    // Seven sites still give a height for four rows; the others are reached by scrolling.
    const int rows = std::min(static_cast<int>(installations.size()), MaxListRows);
    const int height = FitListHeight(window, list, rows);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    SendMessageW(list, LVM_SETBKCOLOR, 0, face);
    SendMessageW(list, LVM_SETTEXTBKCOLOR, 0, face);
    // The first argument is the mask, so other extended styles keep their values.
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    AddColumn(list, 0, window.X(SiteColumnUnits));
    AddColumn(list, 1, window.X(VersionColumnUnits) + VersionInfoWidth(list, installations));
    // Rows are added in the order of the installations, so a row number doubles as an index into
    // them; OnListNotify relies on this.
    for (size_t i = 0; i < installations.size(); ++i)
        AddRow(list, static_cast<int>(i), installations[i]);
    window.SelectRow(0);
    return height;
}

// Keeps the highlight in state.highlightedRow instead of the control's own selection, and paints
// it through custom draw.
void OnListNotify(const Window& window, NMHDR* header)
{
    WindowState& state = State();
    HWND list = window.Item(IDC_SITE_LIST);
    if (header->code == LVN_ITEMCHANGED)
    {
        const NMLISTVIEW* change = reinterpret_cast<const NMLISTVIEW*>(header);
        // Clearing the selection below raises this notification again; that change has no
        // LVIS_SELECTED in its new state and ends here.
        if ((change->uNewState & LVIS_SELECTED) == 0 || change->iItem < 0)
            return;
        const int previous = state.highlightedRow;
        // Stored before the messages below, so that any repaint they cause already uses the new
        // row.
        state.highlightedRow = change->iItem;
        LVITEMW item{};
        // The state itself stays 0, so with this mask the message removes the selection just made
        // and leaves the drawing to the custom colours.
        item.stateMask = LVIS_SELECTED;
        SendMessageW(list, LVM_SETITEMSTATE, change->iItem, reinterpret_cast<LPARAM>(&item));
        if (previous >= 0)
            SendMessageW(list, LVM_REDRAWITEMS, previous, previous);
        // While updatingControls is set, only the highlight moves; otherwise the row also picks
        // the existing-site button and fills in its folder.
        if (!state.updatingControls && static_cast<size_t>(change->iItem) < Data().installations.size())
        {
            window.CheckRadio(IDC_EXISTING_SITE, IDC_NEW_SITE, IDC_EXISTING_SITE);
            SetLocationText(window, Data().installations[change->iItem].targetDir);
        }
    }
    else if (header->code == NM_CUSTOMDRAW)
    {
        NMLVCUSTOMDRAW* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
        if (draw->nmcd.dwDrawStage == CDDS_PREPAINT)
        {
            // Without this answer the list would not send the per-item stage handled below.
            SetResult(window, CDRF_NOTIFYITEMDRAW);
            return;
        }
        if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT &&
            static_cast<int>(draw->nmcd.dwItemSpec) == state.highlightedRow)
        {
            draw->clrText = GetSysColor(COLOR_HIGHLIGHTTEXT);
            draw->clrTextBk = GetSysColor(COLOR_HIGHLIGHT);
        }
        // The control still draws the row itself, with the colours left in the structure.
        SetResult(window, CDRF_DODEFAULT);
    }
}
} // namespace InstallerWindowParts
