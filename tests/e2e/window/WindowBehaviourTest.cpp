// The installer window as a person uses it: leaving it, the accept box, the list of sites, the package
// contents, the folder picker and resizing.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <shlobj.h>

#include "testsupport/MachineSnapshot.h"
#include "testsupport/TempDir.h"
#include "WindowSession.h"

namespace {

using namespace testsupport;

// CountPackageWindow compares a window's whole text with this, so a new version number in the
// title must be changed here too, or the count stays 0.
const std::wstring PackageCaption = L"Tandrel SSH Server 6.31 Package Contents";

// One way to leave the window. The name becomes the end of the test's name, so it must be unique
// and may hold only letters, digits and underscores.
struct LeaveCase
{
    const char* name;
    // Runs while the window is open and the licence accepted.
    std::function<void(WindowSession&)> leave;
};

class LeavingTheWindow : public ::testing::TestWithParam<LeaveCase>
{};

TEST_P(LeavingTheWindow, EndsWith220AndChangesNothing)
{
    // The same areas serve both snapshots; with different ones, Diff would compare unlike things.
    const SnapshotAreas areas = SnapshotAreas::Default();
    const MachineSnapshot before = MachineSnapshot::Take(areas);
    {
        // The inner block destroys the session before the second snapshot is taken, so the
        // comparison covers the machine after the installer has gone.
        WindowSession session;
        // With the licence accepted Install is enabled, so leaving is tested in the state in which
        // an installation could start.
        session.Accept();
        GetParam().leave(session);
        EXPECT_EQ(session.Finish(), UserAborted) << session.Output();
    }
    // Comparing with an empty string instead of testing a flag makes a failure print the
    // differences themselves.
    EXPECT_EQ(before.Diff(MachineSnapshot::Take(areas)), "");
}

// The last argument names each case by its own name: the first runs as
// Ways/LeavingTheWindow.EndsWith220AndChangesNothing/Cancel instead of ending in /0.
INSTANTIATE_TEST_SUITE_P(
    Ways, LeavingTheWindow,
    ::testing::Values(LeaveCase{"Cancel", [](WindowSession& s) { PostClick(s.Window(), IDCANCEL); }},
                      LeaveCase{"Escape", [](WindowSession& s) { PressKey(s.Window(), VK_ESCAPE); }},
                      LeaveCase{"CloseBox", [](WindowSession& s) { PressCloseBox(s.Window()); }}),
    [](const ::testing::TestParamInfo<LeaveCase>& info) { return std::string(info.param.name); });

TEST(InstallerWindow, OnAFreshMachineHidesTheListAndWaitsForTheAcceptBox)
{
    WindowSession session;
    HWND window = session.Window();
    EXPECT_FALSE(IsShown(window, IDC_SITE_LIST));
    EXPECT_FALSE(IsEnabled(window, IDC_EXISTING_SITE));
    EXPECT_TRUE(IsChecked(window, IDC_START_CONTROL_PANEL));
    EXPECT_FALSE(IsChecked(window, IDC_ACCEPT_LICENCE));
    EXPECT_NE(TextOf(window, IDC_LICENCE_TEXT).find(L"LICENSE AGREEMENT"), std::wstring::npos);
    session.Accept();
    EXPECT_TRUE(IsEnabled(window, IDOK));
    // A plain click, because Accept does nothing once the box is checked and could not clear it
    // again.
    session.Click(IDC_ACCEPT_LICENCE);
    EXPECT_FALSE(IsEnabled(window, IDOK));
    // Enter goes to the default button even while it is disabled: it must not install.
    PressKey(window, VK_RETURN);
    Click(window, IDC_START_CONTROL_PANEL);
    EXPECT_TRUE(session.Program().Running());
    PostClick(window, IDCANCEL);
    EXPECT_EQ(session.Finish(), UserAborted);
}

TEST(InstallerWindow, ListsNamedAndFormerNamedSitesWithTheirVersions)
{
    // The third entry is the counterexample: it must not become a row, so three entries give two
    // rows.
    FakeInstallations installed(
        {{L"Halvern-Old", L"5.26", L"C:\\Sites\\Halvern-Old", L""},
         {L"Tandrel SSH Server - Lab", L"6.20", L"C:\\Sites\\Tandrel SSH Server - Lab", L"build 7"},
         {L"Unrelated Product", L"1.0", L"C:\\Sites\\Unrelated", L""}});
    WindowSession session;
    const std::vector<ListRow> rows = ListRows(session.List());
    // An assertion that ends the test, because the lines below index rows 0 and 1.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text, L"Halvern-Old");
    EXPECT_EQ(rows[0].subText, L"5.26");
    EXPECT_EQ(rows[1].text, L"Tandrel SSH Server - Lab");
    // Version and version info share one column, joined by two spaces. The first row has no info,
    // so its text is the bare version without trailing spaces.
    EXPECT_EQ(rows[1].subText, L"6.20  build 7");
    // The list never keeps a selection of its own: the chosen row is only painted as highlighted.
    EXPECT_FALSE(rows[0].selected);
    EXPECT_FALSE(rows[1].selected);
    EXPECT_TRUE(IsEnabled(session.Window(), IDC_NEW_DEFAULT_SITE));
    PostClick(session.Window(), IDCANCEL);
    EXPECT_EQ(session.Finish(), UserAborted);
}

TEST(InstallerWindow, InstalledDefaultSiteCannotBeInstalledAnew)
{
    // The bare name counts as the default site. Halvern-Old in the test above does not: there the
    // button for a new default site stays enabled.
    FakeInstallations installed({{L"Halvern", L"5.00", L"C:\\Sites\\Halvern", L""}});
    WindowSession session;
    EXPECT_FALSE(IsEnabled(session.Window(), IDC_NEW_DEFAULT_SITE));
    // Both style bits must be clear: a disabled radio button should neither begin the group nor be
    // where Tab stops.
    EXPECT_EQ(GetWindowLongW(GetDlgItem(session.Window(), IDC_NEW_DEFAULT_SITE), GWL_STYLE) & (WS_GROUP | WS_TABSTOP),
              0);
    PostClick(session.Window(), IDCANCEL);
    EXPECT_EQ(session.Finish(), UserAborted);
}

// The installer's main window has the same dialog class, so the caption is what tells the two
// apart. The result is null when no such window appears in time.
HWND PackageWindowOf(WindowSession& session, DWORD timeoutMs = WindowWaitMs)
{
    return FindTopWindow(session.ProcessId(), L"#32770", PackageCaption, timeoutMs);
}

// Carries the wanted process into the EnumWindows callback and the count back out, through the
// callback's single LPARAM.
struct PackageWindowSearch
{
    DWORD processId;
    int count;
};

BOOL CALLBACK CountPackageWindow(HWND window, LPARAM data)
{
    auto& search = *reinterpret_cast<PackageWindowSearch*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // The text is read last, so only visible windows of the installer's own process are asked for
    // it.
    if (owner == search.processId && IsWindowVisible(window) && TextOf(window) == PackageCaption)
        ++search.count;
    // TRUE continues the enumeration; stopping at the first match would hide a second package
    // window.
    return TRUE;
}

// The package windows of the session's process that are open now.
int PackageWindowCount(WindowSession& session)
{
    // Counts at once without waiting. After a posted click, call WaitForPostedMessages first, or a
    // window still about to open is missed.
    PackageWindowSearch search{session.ProcessId(), 0};
    EnumWindows(&CountPackageWindow, reinterpret_cast<LPARAM>(&search));
    return search.count;
}

// Waits until the window's thread has handled every message posted to it before this call: a selection
// posted to the Location behind them has been made. Moves neither the focus nor anything the user set.
void WaitForPostedMessages(WindowSession& session)
{
    HWND location = GetDlgItem(session.Window(), IDC_LOCATION);
    // EM_GETSEL packs the start into the low word and the end into the high word. The old
    // selection is kept so that the last line can restore it.
    const DWORD before = static_cast<DWORD>(SendMessageW(location, EM_GETSEL, 0, 0));
    // Sent, so it takes effect before the marker is posted. Without it a selection of 1 to 2 left
    // from earlier would end the wait immediately.
    SendMessageW(location, EM_SETSEL, 0, 0);
    // Posted messages are handled in order, so once this one shows, those before it are done. The
    // Location needs at least two characters, since an edit control cuts a selection to its text's
    // length.
    PostMessageW(location, EM_SETSEL, 1, 2);
    // Start 1 and end 2 pack to 0x00020001. The loop looks up to 300 times with 50 ms between,
    // about 15 seconds.
    const DWORD marker = MAKELONG(1, 2);
    for (int i = 0; i < 300 && static_cast<DWORD>(SendMessageW(location, EM_GETSEL, 0, 0)) != marker; ++i)
        Sleep(50);
    EXPECT_EQ(static_cast<DWORD>(SendMessageW(location, EM_GETSEL, 0, 0)), marker);
    SendMessageW(location, EM_SETSEL, LOWORD(before), HIWORD(before));
}

// A link activated from the keyboard: the space bar on the link.
void ActivateLink(WindowSession& session, int id)
{
    // The keys are posted straight to the link, so it need not have the focus first. In the key-up
    // message, bits 30 and 31 say that the key was down and is now released.
    HWND link = GetDlgItem(session.Window(), id);
    PostMessageW(link, WM_KEYDOWN, VK_SPACE, 1);
    PostMessageW(link, WM_KEYUP, VK_SPACE, 1 | (3u << 30));
}

// A click on the link's text.
void ClickLink(WindowSession& session, int id)
{
    // The point lies near the left edge, where the text begins; the middle of a wide control could
    // miss a short text.
    HWND link = GetDlgItem(session.Window(), id);
    PostClickAt(link, POINT{4, ClientSize(link).cy / 2});
}

TEST(InstallerWindow, PackageContentsOpensOnceAndAgainAfterItIsClosed)
{
    WindowSession session;
    ClickLink(session, IDC_PACKAGE_LINK);
    HWND first = PackageWindowOf(session);
    ASSERT_NE(first, nullptr) << DescribeWindows(session.ProcessId());
    // The text control is taken as the dialog's first child.
    HWND text = GetWindow(first, GW_CHILD);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(ClassOf(text), L"RichEdit20W");
    EXPECT_NE(TextOf(text).find(L"What's in the Tandrel SSH Server 6.31 package"), std::wstring::npos);
    // The text fills the client area, also after a resize.
    EXPECT_EQ(RectInParent(text).right, ClientSize(first).cx);
    ResizeWindow(first, 500, 420);
    EXPECT_EQ(RectInParent(text).right, ClientSize(first).cx);
    EXPECT_EQ(RectInParent(text).bottom, ClientSize(first).cy);

    // A second activation only gives the open window the focus.
    SetFocus(nullptr);
    ClickLink(session, IDC_PACKAGE_LINK);
    // The click is only posted. Without this wait the count could be 1 merely because the second
    // click had not been handled yet.
    WaitForPostedMessages(session);
    EXPECT_EQ(PackageWindowCount(session), 1);
    EXPECT_EQ(PackageWindowOf(session), first);
    // The dialog may pass the focus on to its text, so the window itself and anything inside it
    // both count.
    const HWND focus = FocusOfThread(first);
    EXPECT_TRUE(focus == first || IsChild(first, focus));

    PressCloseBox(first);
    // The first window must be gone before the next click, or the search below could find it
    // again.
    ASSERT_TRUE(WaitUntilGone(first));
    ClickLink(session, IDC_PACKAGE_LINK);
    HWND second = PackageWindowOf(session);
    // Not compared with the first handle, because Windows may reuse the value of a destroyed
    // window.
    EXPECT_NE(second, nullptr);
    PostClick(session.Window(), IDCANCEL);
    EXPECT_EQ(session.Finish(), UserAborted);
}

TEST(InstallerWindow, FolderPickerPutsTheChosenFolderIntoTheLocation)
{
    const std::wstring chosen = L"C:\\Tandrel SSH Server - Pick";
    // CreateDirectoryW also fails when the folder exists, so the test starts only with a folder it
    // made itself.
    ASSERT_TRUE(CreateDirectoryW(chosen.c_str(), nullptr));
    WindowSession session;
    session.Accept();
    ClickLink(session, IDC_LOCATION_LINK);
    HWND picker = FindTopWindowWithChild(session.ProcessId(), L"Please Select Tandrel SSH Server Install Directory");
    ASSERT_NE(picker, nullptr) << DescribeWindows(session.ProcessId());
    // The message carries a pointer, which is valid only in the picker's process, so the path has
    // to be placed in that process's memory. TRUE says it is a path and not an item list.
    SendWithRemoteString(picker, BFFM_SETSELECTIONW, TRUE, chosen);
    PostClick(picker, IDOK);
    // The OK click is posted; the picker's disappearance shows that it was handled before the
    // choice is read.
    ASSERT_TRUE(WaitUntilGone(picker));
    const SiteChoice choice = session.Choice();
    EXPECT_TRUE(choice.newSite && choice.newNamed) << Describe(choice);
    // The name is what follows the fixed prefix of the folder: "Tandrel SSH Server - Pick" gives
    // "Pick".
    EXPECT_EQ(choice.siteName, L"Pick");
    EXPECT_EQ(choice.location, chosen);
    EXPECT_TRUE(choice.installEnabled);
    PostClick(session.Window(), IDCANCEL);
    EXPECT_EQ(session.Finish(), UserAborted);
    RemoveDirectoryW(chosen.c_str());
}

TEST(InstallerWindow, FolderPickerCancelledChangesNothing)
{
    WindowSession session;
    const std::wstring before = TextOf(session.Window(), IDC_LOCATION);
    // Uses the keyboard, so that together with the test above both ways of opening the picker are
    // covered.
    ActivateLink(session, IDC_LOCATION_LINK);
    HWND picker = FindTopWindowWithChild(session.ProcessId(), L"Please Select Tandrel SSH Server Install Directory");
    ASSERT_NE(picker, nullptr) << DescribeWindows(session.ProcessId());
    PostClick(picker, IDCANCEL);
    ASSERT_TRUE(WaitUntilGone(picker));
    EXPECT_EQ(TextOf(session.Window(), IDC_LOCATION), before);
    PostClick(session.Window(), IDCANCEL);
    EXPECT_EQ(session.Finish(), UserAborted);
}

// A control that moves with the bottom edge keeps this distance. With a client height of 400 and a
// control ending at 380 it is 20; at height 550 the control must end at 530.
int DistanceToBottom(HWND window, int id)
{
    return ClientSize(window).cy - RectInParent(GetDlgItem(window, id)).bottom;
}

TEST(InstallerWindow, EnlargingMakesOnlyTheLicenceTallerAndKeepsTheButtonsCentred)
{
    FakeInstallations installed({{L"Tandrel SSH Server - Lab", L"6.20", L"C:\\Sites\\Tandrel SSH Server - Lab", L""}});
    WindowSession session;
    HWND window = session.Window();
    const int anchoredBelow[] = {IDC_SITE_LIST,
                                 IDC_EXISTING_SITE,
                                 IDC_NEW_SITE,
                                 IDC_NEW_DEFAULT_SITE,
                                 IDC_NEW_NAMED_SITE,
                                 IDC_LOCATION,
                                 IDC_START_CONTROL_PANEL,
                                 IDOK,
                                 IDCANCEL};
    // Measured before the resize and in the order of anchoredBelow, because the two are compared
    // by index afterwards.
    std::vector<int> distances;
    for (int id : anchoredBelow)
        distances.push_back(DistanceToBottom(window, id));
    const RECT licence = RectInParent(GetDlgItem(window, IDC_LICENCE_TEXT));
    const RECT location = RectInParent(GetDlgItem(window, IDC_LOCATION));
    const RECT frame = ScreenRect(window);

    // The frame keeps its thickness, so the client area gains the same 200 and 150 pixels as the
    // outer size.
    ResizeWindow(window, frame.right - frame.left + 200, frame.bottom - frame.top + 150);
    for (size_t i = 0; i < distances.size(); ++i)
        EXPECT_EQ(DistanceToBottom(window, anchoredBelow[i]), distances[i]) << "control " << anchoredBelow[i];
    const RECT grown = RectInParent(GetDlgItem(window, IDC_LICENCE_TEXT));
    EXPECT_EQ(grown.top, licence.top);
    // The licence takes the whole extra height, which leaves none for the controls below it.
    EXPECT_EQ(grown.bottom - grown.top, licence.bottom - licence.top + 150);
    EXPECT_EQ(grown.right - grown.left, licence.right - licence.left + 200);
    const RECT wider = RectInParent(GetDlgItem(window, IDC_LOCATION));
    EXPECT_EQ(wider.right - wider.left, location.right - location.left + 200);
    const RECT install = RectInParent(GetDlgItem(window, IDOK));
    const RECT cancel = RectInParent(GetDlgItem(window, IDCANCEL));
    const int middle = ClientSize(window).cx / 2;
    EXPECT_LT(install.right, middle);
    EXPECT_GT(cancel.left, middle);
    // The gaps on both sides of the middle may differ by 2 pixels for rounding: Install ending at
    // 340 and Cancel starting at 361 around 350 give 10 and 11.
    EXPECT_LE(std::abs((middle - install.right) - (cancel.left - middle)), 2);

    // Never smaller than 240 x 240 dialog units plus the frame. The units in pixels: the template is 289
    // units wide, the Install button 14 units high.
    const double horizontalUnit = (ClientSize(window).cx - 200) / 289.0;
    // Both units are measured before the window shrinks, as the 200 taken off above is the
    // enlargement. A client width of 778 gives 578 / 289 = 2 pixels per unit, and a button 28
    // pixels high also gives 2.
    const double verticalUnit = (install.bottom - install.top) / 14.0;
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0));
    // Far below the minimum on purpose, so the window stops at its own limit.
    ResizeWindow(window, 50, 50);
    const RECT smallest = ScreenRect(window);
    // Units measured from whole pixels: 2 % off at most.
    EXPECT_NEAR(smallest.right - smallest.left, 240 * horizontalUnit + 2 * metrics.iBorderWidth + 6,
                240 * horizontalUnit * 0.02);
    // With a unit of 2, a caption of 22 and a border of 1, the expected height is 480 + 22 + 2 + 7
    // = 511, give or take 9.6.
    EXPECT_NEAR(smallest.bottom - smallest.top,
                240 * verticalUnit + metrics.iCaptionHeight + 2 * metrics.iBorderWidth + 7, 240 * verticalUnit * 0.02);
    PostClick(window, IDCANCEL);
    EXPECT_EQ(session.Finish(), UserAborted);
}

} // namespace
