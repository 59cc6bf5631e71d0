// The installer window as it is drawn and used from the keyboard: every control at its place after any size
// change, the licence's scroll position, the focus at start, Escape in the package contents.
#include <gtest/gtest.h>

#include <richedit.h>

#include <functional>
#include <string>

#include "testsupport/ScreenPixels.h"
#include "WindowSession.h"

namespace {

using namespace testsupport;

const std::wstring PackageCaption = L"Tandrel SSH Server 6.31 Package Contents";

RECT ClientScreenRect(HWND window)
{
    RECT rect{};
    GetClientRect(window, &rect);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

std::string Describe(const RECT& rect)
{
    return "(" + std::to_string(rect.left) + "," + std::to_string(rect.top) + ")-(" + std::to_string(rect.right) + "," +
           std::to_string(rect.bottom) + ")";
}

void SavePicture(const ScreenPixels& pixels, const std::string& name)
{
    const std::wstring dir = PicturesDir();
    if (!dir.empty())
        pixels.SaveBitmap(dir + L"\\" + std::wstring(name.begin(), name.end()) + L".bmp");
}

struct SizeChange
{
    const char* name;
    std::function<void(HWND window, const RECT& original)> apply;
};

int WidthOf(const RECT& rect)
{
    return rect.right - rect.left;
}

int HeightOf(const RECT& rect)
{
    return rect.bottom - rect.top;
}

// Restoring after maximising, the smallest size, and sizes in between, one after another: each starts from
// what the one before left.
const SizeChange SizeChanges[] = {
    {"maximised", [](HWND window, const RECT&) { MaximiseWindow(window); }},
    {"restored", [](HWND window, const RECT&) { RestoreWindow(window); }},
    {"smallest", [](HWND window, const RECT&) { ResizeWindow(window, 50, 50); }},
    {"larger", [](HWND window,
                  const RECT& original) { ResizeWindow(window, WidthOf(original) + 150, HeightOf(original) + 100); }},
    {"between",
     [](HWND window, const RECT& original) { ResizeWindow(window, WidthOf(original) + 40, HeightOf(original) + 20); }},
};

TEST(InstallerWindowDrawing, ShowsEveryControlAtItsNewPlaceAfterEverySizeChange)
{
    FakeInstallations installed(
        {{L"Tandrel SSH Server - Lab", L"6.20", L"C:\\Sites\\Tandrel SSH Server - Lab", L"build 7"}});
    WindowSession session;
    HWND window = session.Window();
    HWND list = session.List();
    ClickListRow(list, 0);
    SavePicture(CaptureSettled(window, ClientScreenRect(window)), "size-before");
    ASSERT_EQ(session.Choice().highlightedRow, 0) << Describe(session.Choice());
    const RECT original = ScreenRect(window);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);

    for (const SizeChange& change : SizeChanges)
    {
        SCOPED_TRACE(change.name);
        change.apply(window, original);
        const RECT client = ClientScreenRect(window);
        const ScreenPixels shown = CaptureSettled(window, client);
        SavePicture(shown, std::string("size-") + change.name);

        // The row as a person reads it: highlighted, with text in both columns.
        const RECT row = ListRowScreenRect(list, 0);
        const int firstColumn = ListColumnWidth(list, 0);
        const RECT name{row.left, row.top, row.left + firstColumn, row.bottom};
        const RECT version{row.left + firstColumn, row.top, row.right, row.bottom};
        const size_t rowPixels = static_cast<size_t>(WidthOf(row)) * HeightOf(row);
        EXPECT_GT(shown.Count(highlight, row) * 2, rowPixels) << "row " << Describe(row);
        EXPECT_GT(shown.CountOther(highlight, name), 0u) << "no site name drawn in " << Describe(name);
        EXPECT_GT(shown.CountOther(highlight, version), 0u) << "no version drawn in " << Describe(version);

        // Nothing of what was there before the change is left: a complete repaint draws the same picture.
        RepaintCompletely(window);
        const ScreenPixels repainted = CaptureSettled(window, client);
        RECT differing{};
        const size_t differences = shown.Differences(repainted, &differing);
        if (differences)
            SavePicture(repainted, std::string("size-") + change.name + "-repainted");
        EXPECT_EQ(differences, 0u) << "pixels left over from before the change in " << Describe(differing)
                                   << ", client " << Describe(client);
    }
    PostClick(window, IDCANCEL);
    EXPECT_EQ(session.Finish(), UserAborted);
}

int FirstVisibleLine(HWND licence)
{
    DWORD_PTR line = 0;
    SendMessageTimeoutW(licence, EM_GETFIRSTVISIBLELINE, 0, 0, SMTO_NORMAL, 20000, &line);
    return static_cast<int>(line);
}

POINT CentreOf(HWND control)
{
    const RECT rect = ScreenRect(control);
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// The mouse over a control, as the system tells the control when the mouse moves there.
void MoveMouseOver(HWND control)
{
    const POINT centre = CentreOf(control);
    SetCursorPos(centre.x, centre.y);
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(control, WM_SETCURSOR, reinterpret_cast<WPARAM>(control), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE),
                        SMTO_NORMAL, 20000, &ignored);
}

TEST(InstallerWindowDrawing, AcceptBoxLeavesTheLicenceWhereItIsScrolledTo)
{
    WindowSession session;
    HWND window = session.Window();
    HWND licence = GetDlgItem(window, IDC_LICENCE_TEXT);
    for (int page = 0; page < 2; ++page)
    {
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(licence, WM_VSCROLL, SB_PAGEDOWN, 0, SMTO_NORMAL, 20000, &ignored);
    }
    const int scrolled = FirstVisibleLine(licence);
    ASSERT_GT(scrolled, 0);

    // On the way to the box the mouse crosses the licence.
    MoveMouseOver(licence);
    EXPECT_EQ(FirstVisibleLine(licence), scrolled);
    MoveMouseOver(GetDlgItem(window, IDC_ACCEPT_LICENCE));
    session.Click(IDC_ACCEPT_LICENCE);
    EXPECT_TRUE(IsChecked(window, IDC_ACCEPT_LICENCE));
    EXPECT_EQ(FirstVisibleLine(licence), scrolled);
    session.Click(IDC_ACCEPT_LICENCE);
    EXPECT_FALSE(IsChecked(window, IDC_ACCEPT_LICENCE));
    EXPECT_EQ(FirstVisibleLine(licence), scrolled);
    MoveMouseOver(licence);
    EXPECT_EQ(FirstVisibleLine(licence), scrolled);
    // The dialog's own focus move, as Tab and Shift+Tab make it.
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(licence), TRUE, SMTO_NORMAL, 20000, &ignored);
    EXPECT_EQ(FocusOfThread(window), licence);
    EXPECT_EQ(FirstVisibleLine(licence), scrolled);

    PostClick(window, IDCANCEL);
    EXPECT_EQ(session.Finish(), UserAborted);
}

struct FocusCase
{
    const char* name;
    const wchar_t* arguments;
    int focused;
};

class FocusAtStart : public ::testing::TestWithParam<FocusCase>
{};

// The focus is where the keyboard acts first and is shown there: the picture of the control changes when
// the focus leaves it.
TEST_P(FocusAtStart, IsShownOnTheControlThatHasIt)
{
    WindowSession session(GetParam().arguments);
    HWND window = session.Window();
    HWND focused = GetDlgItem(window, GetParam().focused);
    ASSERT_EQ(FocusOfThread(window), focused);
    DWORD_PTR uiState = 0;
    SendMessageTimeoutW(window, WM_QUERYUISTATE, 0, 0, SMTO_NORMAL, 20000, &uiState);
    EXPECT_EQ(uiState & UISF_HIDEFOCUS, 0u);

    const RECT area = ScreenRect(focused);
    WaitUntilPainted(window);
    const ScreenPixels withFocus = ScreenPixels::Capture(area);
    SavePicture(withFocus, std::string("focus-") + GetParam().name);
    PressKey(window, VK_TAB);
    // The key is posted: it is handled after the messages sent meanwhile.
    const ULONGLONG deadline = GetTickCount64() + WindowWaitMs;
    while (FocusOfThread(window) == focused && GetTickCount64() < deadline)
        Sleep(20);
    ASSERT_NE(FocusOfThread(window), focused);
    const ScreenPixels withoutFocus = CaptureSettled(window, area);
    EXPECT_GT(withFocus.Differences(withoutFocus), 0u);

    PostClick(window, IDCANCEL);
    EXPECT_EQ(session.Finish(), UserAborted);
}

INSTANTIATE_TEST_SUITE_P(Starts, FocusAtStart,
                         ::testing::Values(FocusCase{"LicenceNotAccepted", L"", IDC_ACCEPT_LICENCE},
                                           FocusCase{"LicenceAccepted", L"-interactive -acceptEULA", IDC_LOCATION}),
                         [](const ::testing::TestParamInfo<FocusCase>& info) { return std::string(info.param.name); });

TEST(InstallerWindowKeys, EscapeClosesThePackageContentsAndNotTheInstaller)
{
    WindowSession session;
    HWND link = GetDlgItem(session.Window(), IDC_PACKAGE_LINK);
    PostClickAt(link, POINT{4, ClientSize(link).cy / 2});
    HWND contents = FindTopWindow(session.ProcessId(), L"#32770", PackageCaption);
    ASSERT_NE(contents, nullptr) << DescribeWindows(session.ProcessId());
    WaitUntilPainted(contents);
    // It opens at the beginning of its text, with the mouse over it.
    HWND text = GetWindow(contents, GW_CHILD);
    MoveMouseOver(text);
    EXPECT_EQ(FirstVisibleLine(text), 0);
    PressKey(contents, VK_ESCAPE);
    EXPECT_TRUE(WaitUntilGone(contents));
    EXPECT_TRUE(session.Program().Running());
    EXPECT_TRUE(IsWindowVisible(session.Window()));

    PostClick(session.Window(), IDCANCEL);
    EXPECT_EQ(session.Finish(), UserAborted);
}

} // namespace
