#include "ui/InstallerWindow.h"

#include <commctrl.h>
#include <richedit.h>
#include <shlobj.h>

#include <algorithm>
#include <exception>
#include <string_view>
#include <vector>

#include "foundation/WException.h"
#include "core/ProductInfo.h"
#include "core/SiteNames.h"
#include "core/SiteChoice.h"
#include "core/TargetFolderCheck.h"
#include "core/VersionOrder.h"
#include "package/ResourceIds.h"
#include "ui/ControlFont.h"
#include "ui/DialogUnits.h"
#include "ui/GdiScope.h"
#include "ui/InvalidArgument.h"
#include "ui/LicenceBackground.h"
#include "ui/NonClientMetrics.h"
#include "ui/PackageContentsWindow.h"
#include "ui/LocationParts.h"
#include "ui/ResourceText.h"
#include "ui/RichText.h"
#include "ui/WindowPlacement.h"
#include "ui/SubWnd.h"
#include "ui/SubWnd_AnchorCtrl.h"
#include "ui/SubWnd_HyperLink.h"
#include "ui/SubWnd_RichView.h"
#include "ui/WindowGeometry.h"
#include "ui/WindowText.h"
#include "upgrade/RenameExistingDirCheck.h"
#include "winsys/Path.h"
#include "winsys/WindowsVersion.h"

namespace {
// The line beside the location that says why Install is disabled, or where a relative location installs;
// the window creates it (dialog resource 103 stays as it is).
constexpr int IDC_REASON_LINE = 1018;
// Two lines of text: the rules' texts are long.
constexpr int ReasonLineUnits = 18;
constexpr int ReasonLineHeightUnits = 16;
constexpr std::wstring_view InstallsIntoText = L"Installs into: ";
constexpr std::wstring_view RenameRejectedCaption = L"Unable to re-use an existing directory";
constexpr std::wstring_view FolderPickerTitle = L"Please Select Tandrel SSH Server Install Directory";
constexpr std::wstring_view MissingDataText = L"lParam must point to a Data";
// A last folder named like this belongs to a site of the product, so a new named site replaces it.
constexpr std::wstring_view FormerProductFolderName = L"Tandrel Halvern";
constexpr int BoldWeight = 700;
constexpr int MaxListRows = 4;
constexpr int ListRowUnits = 10;
constexpr int ListFallbackUnits = 12;
// No list grows taller than the window's own template.
constexpr int ListMaxUnits = 262;
constexpr int VersionColumnUnits = 30;
constexpr int SiteColumnUnits = 105;
constexpr size_t LongestShownVersionInfo = 50;
constexpr int ExtraHeightUnits = 80;
constexpr int MinTrackUnits = 240;

struct Requests
{
    bool locationEdited = false;
    bool defaultSiteChosen = false;
    bool namedSiteChanged = false;
    bool choiceChanged = false;
};

// The anchor of one control, in dialog units; Free leaves a side unanchored.
constexpr int Free = Anchor::None;
constexpr int NoRepaint = Anchor::None;
constexpr int Inv = 0;
constexpr int Erase = 1;
struct AnchorRow
{
    int id;
    int left, top, right, bottom;
    int bottomListRows; // 1: the list height is added to bottom
    int repaint; // NoRepaint, Inv (invalidate without erasing) or Erase
};

// Controls below the list: their distance from the bottom edge does not depend on the list.
constexpr AnchorRow BottomAnchors[] = {
    {IDOK, Free, Free, Free, 7, 0, Inv},
    {IDCANCEL, Free, Free, Free, 7, 0, Inv},
    {IDC_SEPARATOR_BUTTONS, 1, Free, 1, 27, 0, Erase},
    {IDC_START_CONTROL_PANEL, Free, Free, Free, 32, 0, Inv},
    {IDC_REASON_LINE, 50, Free, 7, 44, 0, Inv},
    // The controls from the location up stand ReasonLineUnits higher than the template has them.
    {IDC_LOCATION_LINK, Free, Free, Free, 47 + ReasonLineUnits, 0, Inv},
    {IDC_LOCATION, 50, Free, 7, 47 + ReasonLineUnits, 0, Inv},
    {IDC_NEW_NAMED_SITE, Free, Free, Free, 64 + ReasonLineUnits, 0, Inv},
    {IDC_NAMED_SITE_PREFIX, Free, Free, Free, 64 + ReasonLineUnits, 0, Inv},
    {IDC_NAMED_SITE_NAME, 182, Free, 7, 64 + ReasonLineUnits, 0, Inv},
    {IDC_NEW_DEFAULT_SITE, Free, Free, Free, 76 + ReasonLineUnits, 0, Inv},
    {IDC_NEW_SITE, Free, Free, Free, 88 + ReasonLineUnits, 0, Inv},
};
constexpr AnchorRow ListAnchor = {IDC_SITE_LIST, Free, Free, Free, 100 + ReasonLineUnits, 0, NoRepaint};
// The list and the controls above it.
constexpr AnchorRow TopAnchors[] = {
    {IDC_EXISTING_SITE, Free, Free, Free, 100 + ReasonLineUnits, 1, Inv},
    {IDC_SEPARATOR_SITES, 1, Free, 1, 116 + ReasonLineUnits, 1, Erase},
    {IDC_ACCEPT_LICENCE, Free, Free, Free, 120 + ReasonLineUnits, 1, Inv},
    {IDC_LICENCE_TEXT, 7, 23, 7, 135 + ReasonLineUnits, 1, Inv},
    {IDC_SEPARATOR_LINKS, 1, 18, 1, Free, 0, Erase},
    {IDC_PACKAGE_LINK, 7, 5, Free, Free, 0, Inv},
    {IDC_WEB_PAGE_LINK, Free, 5, 7, Free, 0, Inv},
};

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

WindowState& State()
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

bool IsDefaultSite(const ExistingInstallation& record)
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

InstallerWindowData& Data()
{
    return *State().data;
}

void SetLocationText(const Window& window, std::wstring_view location)
{
    window.SetText(IDC_LOCATION, location);
}

void ApplyAcceptState(const Window& window, HFONT dialogFont)
{
    const bool accepted = window.Checked(IDC_ACCEPT_LICENCE);
    EnableWindow(window.Item(IDOK), accepted);
    window.SetFont(IDOK, accepted ? State().boldFont : dialogFont);
    window.SetFont(IDC_ACCEPT_LICENCE, accepted ? dialogFont : State().boldFont);
}

// The radio buttons as the site choice reads them.
SiteRadio ChosenRadio(const Window& window)
{
    if (window.Checked(IDC_EXISTING_SITE))
        return SiteRadio::Existing;
    if (!window.Checked(IDC_NEW_SITE))
        return SiteRadio::None;
    if (window.Checked(IDC_NEW_NAMED_SITE))
        return SiteRadio::NewNamed;
    return window.Checked(IDC_NEW_DEFAULT_SITE) ? SiteRadio::NewDefault : SiteRadio::None;
}

// The site choice of what the window shows now.
SiteChoice CurrentChoice(const Window& window, std::wstring& typedName)
{
    InstallerWindowData& data = Data();
    SiteChoiceInput input(data.installations, data.installDir);
    input.radio = ChosenRadio(window);
    input.chosenRow = State().highlightedRow;
    input.accepted = data.acceptEULA;
    if (*input.radio == SiteRadio::NewNamed && GetWindowTextOf(window.Item(IDC_NAMED_SITE_NAME), typedName))
        input.typedName = typedName;
    return ChooseSite(input);
}

// The folder part of a location that a new named site's folder goes into: a last folder of the product is
// replaced, any other location gets the site's folder inside it.
std::wstring NamedSiteFolderOf(std::wstring_view location)
{
    const DefaultSiteNamesRecord& names = DefaultSiteNames();
    const LocationParts parts = SplitLocation(location);
    const std::wstring& last = parts.lastComponent;
    const bool replaceLast = last.empty() || SiteNameStartsWith(last, names.formerDefaultName) ||
                             SiteNameStartsWith(last, FormerProductFolderName) ||
                             SiteNameStartsWith(last, names.defaultName);
    return replaceLast ? parts.parent : std::wstring(location);
}

// The reason Install is disabled, or the absolute folder a relative location installs into.
void ShowReason(const Window& window, const SiteChoice& choice)
{
    std::wstring line;
    if (choice.refusal)
        line = choice.refusal->text;
    else if (!SiteNamesEqual(choice.folder, Data().installDir))
        line = std::wstring(InstallsIntoText) + choice.folder;
    std::replace(line.begin(), line.end(), L'\n', L' ');
    window.SetText(IDC_REASON_LINE, line);
}

// Works out from the location which site the installation will be (ChooseSite), and sets the radio buttons,
// the list highlight, the Install caption, whether Install is enabled and the reason line.
void RefreshSiteChoice(const Window& window, const Requests& requests)
{
    UpdatingControls updating;
    WindowState& state = State();
    InstallerWindowData& data = Data();
    if (requests.locationEdited)
    {
        std::wstring text;
        if (GetWindowTextOf(window.Item(IDC_LOCATION), text))
            data.installDir = text;
        state.namedSiteFolder = NamedSiteFolderOf(data.installDir);
        const SiteChoice designated = ChooseSite(SiteChoiceInput(data.installations, data.installDir));
        switch (designated.designated)
        {
        case SiteKind::Existing:
            window.CheckRadio(IDC_EXISTING_SITE, IDC_NEW_SITE, IDC_EXISTING_SITE);
            window.SelectRow(designated.installation);
            break;
        case SiteKind::NewNamed:
            if (window.Enabled(IDC_NEW_SITE))
                window.CheckRadio(IDC_EXISTING_SITE, IDC_NEW_SITE, IDC_NEW_SITE);
            if (window.Enabled(IDC_NEW_NAMED_SITE))
                window.CheckRadio(IDC_NEW_DEFAULT_SITE, IDC_NEW_NAMED_SITE, IDC_NEW_NAMED_SITE);
            window.SetText(IDC_NAMED_SITE_NAME, designated.namedSiteId);
            break;
        case SiteKind::NewDefault:
            if (window.Enabled(IDC_NEW_SITE))
                window.CheckRadio(IDC_EXISTING_SITE, IDC_NEW_SITE, IDC_NEW_SITE);
            if (window.Enabled(IDC_NEW_DEFAULT_SITE))
                window.CheckRadio(IDC_NEW_DEFAULT_SITE, IDC_NEW_NAMED_SITE, IDC_NEW_DEFAULT_SITE);
            break;
        }
        window.SetInstallCaption(designated.caption);
    }
    std::wstring typedName;
    const SiteChoice choice = CurrentChoice(window, typedName);
    EnableWindow(window.Item(IDOK), choice.InstallEnabled());
    ShowReason(window, choice);

    const bool existing = choice.designated == SiteKind::Existing;
    // A new site clears the highlight; a folder of the installed default site keeps it.
    if (!existing && state.highlightedRow >= 0)
    {
        state.highlightedRow = -1;
        InvalidateRect(window.Item(IDC_SITE_LIST), nullptr, FALSE);
    }
    if (existing && window.Enabled(IDC_NEW_DEFAULT_SITE) && !window.Checked(IDC_NEW_SITE))
    {
        window.Uncheck(IDC_NEW_DEFAULT_SITE);
        window.Uncheck(IDC_NEW_NAMED_SITE);
    }
    window.SetFont(IDOK, window.Enabled(IDOK) ? state.boldFont : window.DialogFont());
}

// The new-default-site choice puts the default site's folder at the end of the location.
void ChooseDefaultSite(const Window& window)
{
    UpdatingControls updating;
    InstallerWindowData& data = Data();
    const LocationParts parts = SplitLocation(data.installDir);
    const std::wstring& defaultName = DefaultSiteNames().defaultName;
    if (parts.lastComponent.empty() || !SiteNamesEqual(parts.lastComponent, defaultName))
    {
        data.installDir = JoinPath(parts.parent, defaultName);
        SetLocationText(window, data.installDir);
    }
}

// A new named site: its folder goes into the folder part taken when the choice was made or the location
// edited, never into the location the name box itself made.
void ChangeNamedSite(const Window& window, bool choiceMade)
{
    UpdatingControls updating;
    WindowState& state = State();
    InstallerWindowData& data = Data();
    if (choiceMade)
        state.namedSiteFolder = NamedSiteFolderOf(data.installDir);
    std::wstring typed;
    GetWindowTextOf(window.Item(IDC_NAMED_SITE_NAME), typed);
    data.installDir = JoinPath(state.namedSiteFolder, DefaultSiteNames().namePrefix + typed);
    SetLocationText(window, data.installDir);
}

void OnExistingSiteClick(const Window& window, Requests& requests)
{
    window.SetInstallCaption(ReplaceCaption);
    if (State().updatingControls)
        return;
    InstallerWindowData& data = Data();
    const ExistingInstallations& installations = data.installations;
    if (installations.empty())
        return;
    const std::wstring last = SplitLocation(data.installDir).lastComponent;
    auto chosen = std::find_if(installations.begin(), installations.end(), [&](const ExistingInstallation& record) {
        return SiteNamesEqual(record.targetDir, data.installDir) || SiteNamesEqual(record.uninstallKeyName, last);
    });
    if (chosen != installations.end())
    {
        UpdatingControls updating;
        window.SelectRow(static_cast<int>(chosen - installations.begin()));
        // Install follows the new choice at once.
        requests.choiceChanged = true;
    }
    else
    {
        chosen = std::find_if(installations.begin(), installations.end(), IsDefaultSite);
        if (chosen == installations.end())
            chosen = installations.begin();
        window.SelectRow(static_cast<int>(chosen - installations.begin()));
    }
    if (VersionLess(chosen->version, ProductVersion))
        window.SetInstallCaption(UpgradeCaption);
}

void OnInstallClick(const Window& window)
{
    // Enter reaches the default button even while it is disabled.
    if (!window.Enabled(IDOK))
        return;
    std::wstring typedName;
    SiteChoice choice = CurrentChoice(window, typedName);
    if (!choice.refusal)
        choice.refusal = TargetFolderRefusal(choice.folder);
    if (choice.refusal)
    {
        EnableWindow(window.Item(IDOK), FALSE);
        window.SetFont(IDOK, window.DialogFont());
        ShowReason(window, choice);
        return;
    }
    // A relative location is installed as its absolute form.
    Data().installDir = choice.folder;
    const std::wstring message = ValidateRenameExistingDir(Data().installations);
    if (!message.empty())
    {
        MessageBoxW(window, message.c_str(), std::wstring(RenameRejectedCaption).c_str(), MB_ICONEXCLAMATION);
        return;
    }
    Data().startControlPanel = window.Checked(IDC_START_CONTROL_PANEL);
    EndDialog(window, IDOK);
}

int CALLBACK FolderPickerCallback(HWND picker, UINT message, LPARAM, LPARAM initialFolder)
{
    if (message == BFFM_INITIALIZED)
        SendMessageW(picker, BFFM_SETSELECTIONW, TRUE, initialFolder);
    return 0;
}

void PickFolder(const Window& window)
{
    IMalloc* allocator = nullptr;
    if (FAILED(SHGetMalloc(&allocator)) || !allocator)
        return;
    const std::wstring& installDir = Data().installDir;
    std::vector<wchar_t> buffer(std::max<size_t>(installDir.size(), MAX_PATH) + 100, L'\0');
    std::copy(installDir.begin(), installDir.end(), buffer.begin());
    const std::wstring title(FolderPickerTitle);
    BROWSEINFOW info{};
    info.hwndOwner = window;
    info.pszDisplayName = buffer.data();
    info.lpszTitle = title.c_str();
    info.lpfn = FolderPickerCallback;
    info.lParam = reinterpret_cast<LPARAM>(buffer.data());
    if (PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info))
    {
        if (SHGetPathFromIDListW(chosen, buffer.data()))
            SetLocationText(window, buffer.data());
        allocator->Free(chosen);
    }
    allocator->Release();
}

void OpenPackageWindow(const Window& window)
{
    WindowState& state = State();
    if (state.packageWindow)
        SetFocus(state.packageWindow);
    else
        state.packageWindow = CreatePackageContentsWindow(window, state.packageTemplate);
}

void OnCommand(const Window& window, WORD id, WORD code)
{
    const bool edit = id == IDC_LOCATION || id == IDC_NAMED_SITE_NAME;
    if (edit ? code != EN_CHANGE : code != BN_CLICKED)
        return;
    WindowState& state = State();
    InstallerWindowData& data = Data();
    Requests requests;
    switch (id)
    {
    case IDOK:
        OnInstallClick(window);
        break;
    case IDCANCEL:
        EndDialog(window, IDCANCEL);
        break;
    case IDC_LOCATION:
        requests.locationEdited = !state.updatingControls;
        break;
    case IDC_ACCEPT_LICENCE:
        data.acceptEULA = window.Checked(IDC_ACCEPT_LICENCE);
        ApplyAcceptState(window, window.DialogFont());
        requests.choiceChanged = true;
        break;
    case IDC_LOCATION_LINK:
        PickFolder(window);
        break;
    case IDC_PACKAGE_LINK:
        OpenPackageWindow(window);
        break;
    case IDC_EXISTING_SITE:
        OnExistingSiteClick(window, requests);
        break;
    case IDC_NEW_SITE:
        window.SetInstallCaption(InstallCaption);
        if (!state.updatingControls)
        {
            if (window.Checked(IDC_NEW_NAMED_SITE))
                requests.namedSiteChanged = true;
            else if (window.Checked(IDC_NEW_DEFAULT_SITE))
                requests.defaultSiteChosen = true;
            else
                requests.choiceChanged = true;
        }
        break;
    case IDC_NEW_DEFAULT_SITE:
        window.CheckRadio(IDC_EXISTING_SITE, IDC_NEW_SITE, IDC_NEW_SITE);
        window.SetInstallCaption(InstallCaption);
        requests.defaultSiteChosen = !state.updatingControls;
        break;
    case IDC_NEW_NAMED_SITE:
        window.CheckRadio(IDC_EXISTING_SITE, IDC_NEW_SITE, IDC_NEW_SITE);
        window.SetInstallCaption(InstallCaption);
        requests.namedSiteChanged = !state.updatingControls;
        break;
    case IDC_NAMED_SITE_NAME:
        requests.namedSiteChanged = !state.updatingControls;
        break;
    default:
        break;
    }

    if (requests.defaultSiteChosen && window.Checked(IDC_NEW_SITE) && window.Checked(IDC_NEW_DEFAULT_SITE))
    {
        ChooseDefaultSite(window);
        requests.choiceChanged = true;
    }
    if (requests.namedSiteChanged && window.Checked(IDC_NEW_SITE) && window.Checked(IDC_NEW_NAMED_SITE))
    {
        ChangeNamedSite(window, id != IDC_NAMED_SITE_NAME);
        requests.choiceChanged = true;
    }
    if (requests.locationEdited || requests.choiceChanged)
        RefreshSiteChoice(window, requests);
}

void SetResult(HWND window, LRESULT result)
{
    SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
}

void OnListNotify(const Window& window, NMHDR* header)
{
    WindowState& state = State();
    HWND list = window.Item(IDC_SITE_LIST);
    if (header->code == LVN_ITEMCHANGED)
    {
        const NMLISTVIEW* change = reinterpret_cast<const NMLISTVIEW*>(header);
        if ((change->uNewState & LVIS_SELECTED) == 0 || change->iItem < 0)
            return;
        const int previous = state.highlightedRow;
        state.highlightedRow = change->iItem;
        LVITEMW item{};
        item.stateMask = LVIS_SELECTED;
        SendMessageW(list, LVM_SETITEMSTATE, change->iItem, reinterpret_cast<LPARAM>(&item));
        if (previous >= 0)
            SendMessageW(list, LVM_REDRAWITEMS, previous, previous);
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
            SetResult(window, CDRF_NOTIFYITEMDRAW);
            return;
        }
        if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT &&
            static_cast<int>(draw->nmcd.dwItemSpec) == state.highlightedRow)
        {
            draw->clrText = GetSysColor(COLOR_HIGHLIGHTTEXT);
            draw->clrTextBk = GetSysColor(COLOR_HIGHLIGHT);
        }
        SetResult(window, CDRF_DODEFAULT);
    }
}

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
    SetClassLongPtrW(window, GCLP_HICON,
                     reinterpret_cast<LONG_PTR>(
                         LoadImageW(module, MAKEINTRESOURCEW(IDI_INSTALLER_LARGE), IMAGE_ICON, 0, 0, LR_SHARED)));
    SetClassLongPtrW(window, GCLP_HICONSM,
                     reinterpret_cast<LONG_PTR>(
                         LoadImageW(module, MAKEINTRESOURCEW(IDI_INSTALLER_SMALL), IMAGE_ICON, 0, 0, LR_SHARED)));
}

// Taller than the template by up to 80 dialog units, within seven ninths of the work area; never larger than
// the work area, so that the buttons stay on the screen even where the template itself does not fit.
void GrowToWorkArea(const Window& window)
{
    RECT rect;
    RECT workArea;
    if (!GetWindowRect(window, &rect) || !WorkArea(workArea))
        return;
    const int width = std::min(Width(rect), Width(workArea));
    const int height = Height(rect);
    const int wanted = std::max(height, std::min(Height(workArea) * 7 / 9, height + window.Y(ExtraHeightUnits)));
    SetWindowPos(window, nullptr, 0, 0, width, std::min(wanted, Height(workArea)),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOOWNERZORDER);
}

void AddAnchor(const Window& window, const AnchorRow& row, int listHeight)
{
    auto horizontal = [&](int units) { return units < 0 ? units : window.X(units); };
    auto vertical = [&](int units) { return units < 0 ? units : window.Y(units); };
    const int bottom = row.bottom < 0 ? row.bottom : row.bottom + row.bottomListRows * listHeight;
    State().anchors->SetAnchor(static_cast<WORD>(row.id), horizontal(row.left), vertical(row.top),
                               horizontal(row.right), vertical(bottom), row.repaint != NoRepaint, row.repaint == Erase);
}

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
    if (!longest || longest->empty())
        return 0;
    SIZE extent{};
    AutoGetDC dc(list);
    if (!dc)
        return 0;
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
    std::wstring name = record.uninstallKeyName;
    std::wstring version = record.version;
    if (!record.versionInfo.empty())
        version += L"  " + record.versionInfo;
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.pszText = name.data();
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    item.iSubItem = 1;
    item.pszText = version.data();
    SendMessageW(list, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
}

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
    const int rows = std::min(static_cast<int>(installations.size()), MaxListRows);
    const int height = FitListHeight(window, list, rows);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    SendMessageW(list, LVM_SETBKCOLOR, 0, face);
    SendMessageW(list, LVM_SETTEXTBKCOLOR, 0, face);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    AddColumn(list, 0, window.X(SiteColumnUnits));
    AddColumn(list, 1, window.X(VersionColumnUnits) + VersionInfoWidth(list, installations));
    for (size_t i = 0; i < installations.size(); ++i)
        AddRow(list, static_cast<int>(i), installations[i]);
    window.SelectRow(0);
    return height;
}

// The width of a control's text in its font, in pixels (0 when it cannot be measured).
int TextWidth(HWND control)
{
    std::wstring text;
    AutoGetDC dc(control);
    if (!dc || !GetWindowTextOf(control, text))
        return 0;
    AutoSelectObject font(dc.Get(), ControlFont(control));
    SIZE extent{};
    GetTextExtentPoint32W(dc.Get(), text.c_str(), static_cast<int>(text.size()), &extent);
    return extent.cx;
}

// Where the dialog font draws the fixed part of a named site's name wider than its box, the box grows to the
// right and the name's edit, anchored on the left, starts that much later.
void FitNamedSitePrefix(const Window& window)
{
    HWND prefix = window.Item(IDC_NAMED_SITE_PREFIX);
    HWND name = window.Item(IDC_NAMED_SITE_NAME);
    RECT prefixRect;
    RECT nameRect;
    if (!GetWindowRect(prefix, &prefixRect) || !GetWindowRect(name, &nameRect))
        return;
    prefixRect = ScreenToClientRect(window, prefixRect);
    nameRect = ScreenToClientRect(window, nameRect);
    const int missing = TextWidth(prefix) + window.X(1) - Width(prefixRect);
    if (missing <= 0 || missing >= Width(nameRect) / 2)
        return;
    SetWindowPos(prefix, nullptr, 0, 0, Width(prefixRect) + missing, Height(prefixRect),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(name, nullptr, nameRect.left + missing, nameRect.top, Width(nameRect) - missing, Height(nameRect),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    State().anchors->AnchorOf(static_cast<WORD>(IDC_NAMED_SITE_NAME)).left = nameRect.left + missing;
}

// The installed default site cannot be installed anew.
void LockDefaultSiteChoice(const Window& window)
{
    const ExistingInstallations& installations = Data().installations;
    if (std::none_of(installations.begin(), installations.end(), IsDefaultSite))
        return;
    window.CheckRadio(IDC_NEW_DEFAULT_SITE, IDC_NEW_NAMED_SITE, IDC_NEW_NAMED_SITE);
    HWND defaultSite = window.Item(IDC_NEW_DEFAULT_SITE);
    SetWindowLongPtrW(defaultSite, GWL_STYLE, GetWindowLongPtrW(defaultSite, GWL_STYLE) & ~(WS_GROUP | WS_TABSTOP));
    EnableWindow(defaultSite, FALSE);
}

// Below the location, as wide as it; the anchors give it its place.
void CreateReasonLine(const Window& window)
{
    RECT location;
    if (!GetWindowRect(window.Item(IDC_LOCATION), &location))
        return;
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&location), 2);
    HWND line = CreateWindowExW(
        0, L"Static", L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, location.left,
        location.bottom, location.right - location.left, window.Y(ReasonLineHeightUnits), window,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_REASON_LINE)), GetModuleHandleW(nullptr), nullptr);
    if (line)
        SendMessageW(line, WM_SETFONT, reinterpret_cast<WPARAM>(window.DialogFont()), FALSE);
}

void OnInitDialog(const Window& window, InstallerWindowData* data)
{
    WindowState& state = State();
    state = WindowState{};
    state.data = data;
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

    CreateReasonLine(window);
    state.anchors = RefPtr<SubWnd_AnchorCtrl>(new SubWnd_AnchorCtrl);
    for (const AnchorRow& row : BottomAnchors)
        AddAnchor(window, row, 0);
    FitNamedSitePrefix(window);
    LockDefaultSiteChoice(window);
    const int listHeight = SetUpSiteList(window);
    if (!data->installations.empty())
        AddAnchor(window, ListAnchor, 0);
    for (const AnchorRow& row : TopAnchors)
        AddAnchor(window, row, listHeight);
    state.anchors->ApplyAnchors(window);
    AttachSubWnd(window, RefPtr<SubWnd>(state.anchors));

    state.packageTemplate = PackageContentsTemplate();
    ApplyAcceptState(window, window.DialogFont());
    // The licence view never shows the focus: the accept box, the first thing to do, has it instead.
    SetFocus(window.Item(data->acceptEULA ? IDC_LOCATION : IDC_ACCEPT_LICENCE));
    SendMessageW(window, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    SetLocationText(window, state.initialLocation);
}

void OnSize(const Window& window, LPARAM lParam)
{
    WindowState& state = State();
    if (!state.anchors)
        return;
    const int width = LOWORD(lParam);
    state.anchors->AnchorOf(static_cast<WORD>(IDOK)).right = window.X(3) + width / 2;
    state.anchors->AnchorOf(static_cast<WORD>(IDCANCEL)).left = window.X(2) + width / 2;
    InvalidateRect(window, nullptr, FALSE);
}

// At least 240 x 240 dialog units of client area, as far as the work area holds them.
void OnGetMinMaxInfo(const Window& window, MINMAXINFO* info)
{
    NONCLIENTMETRICSW metrics;
    if (!ReadNonClientMetrics(metrics))
        return;
    info->ptMinTrackSize.x = window.X(MinTrackUnits) + 2 * metrics.iBorderWidth + 6;
    info->ptMinTrackSize.y = window.Y(MinTrackUnits) + metrics.iCaptionHeight + 2 * metrics.iBorderWidth + 7;
    RECT workArea;
    if (WorkArea(workArea))
    {
        info->ptMinTrackSize.x = std::min<LONG>(info->ptMinTrackSize.x, Width(workArea));
        info->ptMinTrackSize.y = std::min<LONG>(info->ptMinTrackSize.y, Height(workArea));
    }
}

INT_PTR HandleMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    const Window window(handle);
    if (message == WM_INITDIALOG)
    {
        if (lParam == 0)
            throw StrInvalidArgument(MissingDataText);
        OnInitDialog(window, reinterpret_cast<InstallerWindowData*>(lParam));
        return FALSE;
    }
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
        State().packageWindow = nullptr;
        return TRUE;
    case WM_NCDESTROY:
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
        if (!State().failure)
            State().failure = std::current_exception();
        EndDialog(handle, -1);
        return FALSE;
    }
}
} // namespace

INT_PTR ShowInstallerWindow(InstallerWindowData& data)
{
    State().failure = nullptr;
    const INT_PTR result = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_INSTALLER), nullptr,
                                           InstallerWindowProc, reinterpret_cast<LPARAM>(&data));
    if (State().failure)
        std::rethrow_exception(std::exchange(State().failure, nullptr));
    // A window that could not be made is a failure, not the user's Cancel.
    if (result == -1)
        throw SystemError(L"DialogBoxParamW()", GetLastError());
    return result;
}
