// What the window does when the user clicks a button, a radio button or a link, or edits the location or a
// named site's name.
#include "ui/InstallerWindowParts.h"

#include <shlobj.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "winsys/Path.h"
#include "core/ProductInfo.h"
#include "core/SiteChoice.h"
#include "core/TargetFolderCheck.h"
#include "core/VersionOrder.h"
#include "upgrade/RenameExistingDirCheck.h"
#include "ui/LocationParts.h"
#include "ui/PackageContentsWindow.h"
#include "ui/WindowText.h"

namespace InstallerWindowParts {
namespace {
constexpr std::wstring_view InstallsIntoText = L"Installs into: ";
constexpr std::wstring_view RenameRejectedCaption = L"Unable to re-use an existing directory";
constexpr std::wstring_view FolderPickerTitle = L"Please Select Tandrel SSH Server Install Directory";
// A last folder named like this belongs to a site of the product, so a new named site replaces it.
constexpr std::wstring_view FormerProductFolderName = L"Tandrel Halvern";

// What one notification asks for. OnCommand fills it in its switch and carries it out afterwards:
// first the changes to the location, then a single RefreshSiteChoice.
struct Requests
{
    bool locationEdited = false;
    bool defaultSiteChosen = false;
    bool namedSiteChanged = false;
    bool choiceChanged = false;
};

// The radio buttons as the site choice reads them.
SiteRadio ChosenRadio(const Window& window)
{
    if (window.Checked(IDC_EXISTING_SITE))
        return SiteRadio::Existing;
    // The buttons form two pairs, existing or new and, below new, default or named. The lower pair
    // counts only while new is checked.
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
    // The row is -1 when no site is highlighted.
    input.chosenRow = State().highlightedRow;
    input.accepted = data.acceptEULA;
    // typedName receives the name box's text only for a new named site. For the other choices, or
    // when the text cannot be read, input.typedName is left unset.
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
    // With "C:\Tools\Tandrel Halvern 2" the last folder starts with the former product name, so
    // the parent is returned; "C:\Tools" comes back whole. Without the replacement, a named site
    // chosen while the location shows another site's folder would be nested inside that folder.
    const bool replaceLast = last.empty() || SiteNameStartsWith(last, names.formerDefaultName) ||
                             SiteNameStartsWith(last, FormerProductFolderName) ||
                             SiteNameStartsWith(last, names.defaultName);
    return replaceLast ? parts.parent : std::wstring(location);
}

// The reason Install is disabled, or the absolute folder a relative location installs into.
void ShowReason(const Window& window, const SiteChoice& choice)
{
    // The line stays empty when there is no refusal and the folder equals the location, which also
    // clears an older text.
    std::wstring line;
    if (choice.refusal)
        line = choice.refusal->text;
    else if (!SiteNamesEqual(choice.folder, Data().installDir))
        line = std::wstring(InstallsIntoText) + choice.folder;
    // The reason may hold line breaks; as spaces they leave the wrapping to the width of the
    // control.
    std::replace(line.begin(), line.end(), L'\n', L' ');
    window.SetText(IDC_REASON_LINE, line);
}

// Works out from the location which site the installation will be (ChooseSite), and sets the radio buttons,
// the list highlight, the Install caption, whether Install is enabled and the reason line.
void RefreshSiteChoice(const Window& window, const Requests& requests)
{
    // Setting the name box below raises EN_CHANGE, which would otherwise come back through
    // OnCommand as a typed name and rewrite the location being edited.
    UpdatingControls updating;
    WindowState& state = State();
    InstallerWindowData& data = Data();
    // After an edit of the location, the controls follow the location. In the other cases the
    // controls already show the user's choice and only the result is worked out.
    if (requests.locationEdited)
    {
        std::wstring text;
        // If the text cannot be read, the previous location stays in force.
        if (GetWindowTextOf(window.Item(IDC_LOCATION), text))
            data.installDir = text;
        // Later typing in the name box builds on this folder, so it must follow each edit of the
        // location.
        state.namedSiteFolder = NamedSiteFolderOf(data.installDir);
        // Only the installations and the location go in, so the buttons and the highlighted row,
        // which may still show the previous site, have no say here.
        const SiteChoice designated = ChooseSite(SiteChoiceInput(data.installations, data.installDir));
        switch (designated.designated)
        {
        case SiteKind::Existing:
            window.CheckRadio(IDC_EXISTING_SITE, IDC_NEW_SITE, IDC_EXISTING_SITE);
            window.SelectRow(designated.installation);
            break;
        case SiteKind::NewNamed:
            // A disabled button is not checked: LockDefaultSiteChoice disables the default-site
            // button when that site is installed.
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
    // Asks again, now with the buttons, the row, the licence and the typed name; it has to follow
    // the block above, which brings the controls into line with the location.
    const SiteChoice choice = CurrentChoice(window, typedName);
    EnableWindow(window.Item(IDOK), choice.InstallEnabled());
    ShowReason(window, choice);

    const bool existing = choice.designated == SiteKind::Existing;
    // A new site clears the highlight; a folder of the installed default site keeps it.
    if (!existing && state.highlightedRow >= 0)
    {
        // Cleared only after CurrentChoice has read the row. The repaint is requested here because
        // this changes just the window's own record.
        state.highlightedRow = -1;
        InvalidateRect(window.Item(IDC_SITE_LIST), nullptr, FALSE);
    }
    // The lower pair is cleared only while the default site can still be chosen. When that button
    // is locked, the named-site button keeps the check that LockDefaultSiteChoice gave it.
    if (existing && window.Enabled(IDC_NEW_DEFAULT_SITE) && !window.Checked(IDC_NEW_SITE))
    {
        window.Uncheck(IDC_NEW_DEFAULT_SITE);
        window.Uncheck(IDC_NEW_NAMED_SITE);
    }
    // Read back from the button, so that bold type goes with an Install button that can be
    // pressed.
    window.SetFont(IDOK, window.Enabled(IDOK) ? state.boldFont : window.DialogFont());
}

// The new-default-site choice puts the default site's folder at the end of the location.
void ChooseDefaultSite(const Window& window)
{
    UpdatingControls updating;
    InstallerWindowData& data = Data();
    const LocationParts parts = SplitLocation(data.installDir);
    const std::wstring& defaultName = DefaultSiteNames().defaultName;
    // Any other last folder is replaced, not extended: "C:\Tools\Other" becomes the default site's
    // folder inside "C:\Tools". A location that already ends in the default name keeps its text.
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
    // Skipped while the user types a name, when installDir already ends in the folder built from
    // the previous keystroke.
    if (choiceMade)
        state.namedSiteFolder = NamedSiteFolderOf(data.installDir);
    // An empty or unreadable name leaves typed empty, and the folder name is then just the prefix.
    std::wstring typed;
    GetWindowTextOf(window.Item(IDC_NAMED_SITE_NAME), typed);
    // Built anew from the same parent each time: with the parent "C:\Tools", typing "a" and then
    // "ab" gives the prefix plus "a" and then the prefix plus "ab", both directly in "C:\Tools".
    data.installDir = JoinPath(state.namedSiteFolder, DefaultSiteNames().namePrefix + typed);
    SetLocationText(window, data.installDir);
}

// Chooses the row for the existing-site button: the site that the location names, otherwise the
// default site, otherwise the first. The caption starts as the replace text and changes at the end
// if the chosen version is older.
void OnExistingSiteClick(const Window& window, Requests& requests)
{
    window.SetInstallCaption(ReplaceCaption);
    // When the window itself is changing the controls, only the caption follows; selecting a row
    // here would override the choice being set.
    if (State().updatingControls)
        return;
    InstallerWindowData& data = Data();
    const ExistingInstallations& installations = data.installations;
    if (installations.empty())
        return;
    const std::wstring last = SplitLocation(data.installDir).lastComponent;
    // A site matches by its full folder, or by an uninstall key name equal to the location's last
    // folder, so a location under another parent can still find its site.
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
        // The location names no installed site. updatingControls stays false here, so the list's
        // notifications count as a user's selection, and this branch requests no refresh itself.
        // The list is not empty at this point, so begin() is a valid record.
        chosen = std::find_if(installations.begin(), installations.end(), IsDefaultSite);
        if (chosen == installations.end())
            chosen = installations.begin();
        window.SelectRow(static_cast<int>(chosen - installations.begin()));
    }
    // Only a strictly older version is an upgrade; the same or a newer one keeps the replace
    // caption.
    if (VersionLess(chosen->version, ProductVersion))
        window.SetInstallCaption(UpgradeCaption);
}

// Makes the final checks, then ends the dialog with IDOK. A failed check returns with the window
// still open.
void OnInstallClick(const Window& window)
{
    // Enter reaches the default button even while it is disabled.
    if (!window.Enabled(IDOK))
        return;
    std::wstring typedName;
    SiteChoice choice = CurrentChoice(window, typedName);
    // The target folder is checked only on this click and only if the choice itself is acceptable,
    // so RefreshSiteChoice can enable Install for a folder that is refused here.
    if (!choice.refusal)
        choice.refusal = TargetFolderRefusal(choice.folder);
    if (choice.refusal)
    {
        // Install stays disabled until a change of the location, the choice or the licence box
        // runs RefreshSiteChoice again.
        EnableWindow(window.Item(IDOK), FALSE);
        window.SetFont(IDOK, window.DialogFont());
        ShowReason(window, choice);
        return;
    }
    // A relative location is installed as its absolute form.
    Data().installDir = choice.folder;
    // Comes after the absolute folder is stored. A message here leaves Install enabled, so the
    // user can try again without changing anything.
    const std::wstring message = ValidateRenameExistingDir(Data().installations);
    if (!message.empty())
    {
        MessageBoxW(window, message.c_str(), std::wstring(RenameRejectedCaption).c_str(), MB_ICONEXCLAMATION);
        return;
    }
    // Written back only on success. installDir and acceptEULA are updated while the window is in
    // use, so the caller sees those edits even after Cancel.
    Data().startControlPanel = window.Checked(IDC_START_CONTROL_PANEL);
    EndDialog(window, IDOK);
}

// The picker can select a folder only once it has initialised. TRUE says that initialFolder is a
// path string and not an item ID list; it is the info.lParam that PickFolder sets.
int CALLBACK FolderPickerCallback(HWND picker, UINT message, LPARAM, LPARAM initialFolder)
{
    if (message == BFFM_INITIALIZED)
        SendMessageW(picker, BFFM_SETSELECTIONW, TRUE, initialFolder);
    return 0;
}

void PickFolder(const Window& window)
{
    // The item list returned by the picker belongs to the caller and is freed through this
    // allocator; without it the picker is not opened.
    IMalloc* allocator = nullptr;
    if (FAILED(SHGetMalloc(&allocator)) || !allocator)
        return;
    const std::wstring& installDir = Data().installDir;
    // Holds the starting folder, the display name and the chosen path in turn. At least MAX_PATH
    // (260) characters plus 100 are reserved: a location of 20 characters gives 360, one of 400
    // gives 500. The zero fill ends the copied text.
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
        // Fails for items that are not file system folders, and the location then stays as it is.
        // No UpdatingControls is held, so a picked folder goes through the same path as a typed
        // one.
        if (SHGetPathFromIDListW(chosen, buffer.data()))
            SetLocationText(window, buffer.data());
        allocator->Free(chosen);
    }
    allocator->Release();
}

// At most one package window is open: its handle is kept until PackageContentsClosed clears it,
// and until then a click moves the focus there.
void OpenPackageWindow(const Window& window)
{
    WindowState& state = State();
    if (state.packageWindow)
        SetFocus(state.packageWindow);
    else
        state.packageWindow = CreatePackageContentsWindow(window, state.packageTemplate);
}
} // namespace

// Bold type marks the next step: the accept box first, Install once the licence is accepted.
// Install is enabled here by acceptance alone; the RefreshSiteChoice that follows also weighs the
// site and the location.
void ApplyAcceptState(const Window& window, HFONT dialogFont)
{
    const bool accepted = window.Checked(IDC_ACCEPT_LICENCE);
    EnableWindow(window.Item(IDOK), accepted);
    window.SetFont(IDOK, accepted ? State().boldFont : dialogFont);
    window.SetFont(IDC_ACCEPT_LICENCE, accepted ? dialogFont : State().boldFont);
}

void OnCommand(const Window& window, WORD id, WORD code)
{
    // Edits report each change of text, the other controls a click. Enter and Escape pass this
    // test too, because the dialog manager sends IDOK and IDCANCEL with the code BN_CLICKED.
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
        // A location written by the window itself under UpdatingControls asks for nothing.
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
            // The button below that is already checked decides what happens to the location; with
            // neither checked, only the state of the window is refreshed.
            if (window.Checked(IDC_NEW_NAMED_SITE))
                requests.namedSiteChanged = true;
            else if (window.Checked(IDC_NEW_DEFAULT_SITE))
                requests.defaultSiteChosen = true;
            else
                requests.choiceChanged = true;
        }
        break;
    case IDC_NEW_DEFAULT_SITE:
        // The two pairs are separate radio ranges, so choosing a kind of new site must also move
        // the upper pair to new.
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

    // The buttons are read after the switch, once it has set the upper pair. A name typed while
    // another choice is active therefore leaves the location alone.
    if (requests.defaultSiteChosen && window.Checked(IDC_NEW_SITE) && window.Checked(IDC_NEW_DEFAULT_SITE))
    {
        ChooseDefaultSite(window);
        requests.choiceChanged = true;
    }
    if (requests.namedSiteChanged && window.Checked(IDC_NEW_SITE) && window.Checked(IDC_NEW_NAMED_SITE))
    {
        // False for typing in the name box, which keeps the parent folder; true when a button made
        // the choice, which takes the parent from the current location.
        ChangeNamedSite(window, id != IDC_NAMED_SITE_NAME);
        requests.choiceChanged = true;
    }
    // Runs last, so that it judges the location the steps above have written. Those steps leave
    // locationEdited false, and the buttons the user has just set are not worked out again from
    // the location.
    if (requests.locationEdited || requests.choiceChanged)
        RefreshSiteChoice(window, requests);
}
} // namespace InstallerWindowParts
