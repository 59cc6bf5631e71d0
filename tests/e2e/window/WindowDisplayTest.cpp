// The installer window on the display it gets: at 96 and 144 DPI it opens inside the work area with every
// control inside its client area and both buttons where the mouse reaches them. The test program also runs on
// a small screen (800 x 600, tests/CMakeLists.txt); the normal run has 1280 x 1024.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testsupport/ScreenPixels.h"
#include "WindowSession.h"

namespace {

using namespace testsupport;

const wchar_t* const DesktopKey = L"Control Panel\\Desktop";

// The DPI every process started while it lives reads (HKCU "LogPixels", as the display settings write it).
class ScreenDpi
{
public:
    explicit ScreenDpi(DWORD dpi) { Set(dpi); }
    ~ScreenDpi() { Set(96); }
    ScreenDpi(const ScreenDpi&) = delete;
    ScreenDpi& operator=(const ScreenDpi&) = delete;

private:
    static void Set(DWORD dpi)
    {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, DesktopKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != 0)
            return;
        RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
        RegCloseKey(key);
    }
};

struct DisplayCase
{
    const char* name;
    DWORD dpi;
    bool withSites;
};

class InstallerWindowOnDisplay : public ::testing::TestWithParam<DisplayCase>
{};

bool Inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

std::string Describe(const RECT& rect)
{
    return "(" + std::to_string(rect.left) + "," + std::to_string(rect.top) + ")-(" + std::to_string(rect.right) + "," +
           std::to_string(rect.bottom) + ")";
}

BOOL CALLBACK CollectChild(HWND child, LPARAM parameter)
{
    reinterpret_cast<std::vector<HWND>*>(parameter)->push_back(child);
    return TRUE;
}

TEST_P(InstallerWindowOnDisplay, OpensInsideTheWorkAreaWithItsButtonsReachable)
{
    const DisplayCase& display = GetParam();
    RECT workArea{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0));
    ScreenDpi dpi(display.dpi);
    std::vector<FakeInstallation> sites;
    if (display.withSites)
        sites = {{L"Tandrel SSH Server", L"6.20", L"C:\\Program Files\\Tandrel SSH Server", L""},
                 {L"Tandrel SSH Server - Lab", L"6.31", L"C:\\Sites\\Tandrel SSH Server - Lab", L"build 7"},
                 {L"Tandrel SSH Server - Test", L"6.31", L"C:\\Sites\\Tandrel SSH Server - Test", L""},
                 {L"Halvern-Old", L"5.26", L"C:\\Sites\\Halvern-Old", L""}};
    FakeInstallations installed(sites);
    WindowSession session;
    HWND window = session.Window();
    session.Accept();

    // The setting reached the installer: its dialog units follow the DPI.
    const RECT install = ScreenRect(GetDlgItem(window, IDOK));
    const int buttonHeight = install.bottom - install.top;
    EXPECT_GE(buttonHeight, display.dpi == 144 ? 30 : 20) << "Install is " << buttonHeight << " pixels high";
    EXPECT_LE(buttonHeight, display.dpi == 144 ? 40 : 26) << "Install is " << buttonHeight << " pixels high";

    const RECT frame = ScreenRect(window);
    EXPECT_TRUE(Inside(frame, workArea)) << "window " << Describe(frame) << ", work area " << Describe(workArea);
    RECT client{};
    GetClientRect(window, &client);
    std::vector<HWND> children;
    EnumChildWindows(window, CollectChild, reinterpret_cast<LPARAM>(&children));
    for (HWND child : children)
    {
        if (IsWindowVisible(child) && GetParent(child) == window)
        {
            EXPECT_TRUE(Inside(RectInParent(child), client))
                << "control " << GetDlgCtrlID(child) << " at " << Describe(RectInParent(child)) << " outside "
                << Describe(client);
        }
    }

    WaitUntilPainted(window);
    const std::wstring pictures = PicturesDir();
    if (!pictures.empty())
        ScreenPixels::Capture(RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)})
            .SaveBitmap(pictures + L"\\display-" + std::to_wstring(GetSystemMetrics(SM_CXSCREEN)) + L"-" +
                        std::wstring(display.name, display.name + strlen(display.name)) + L".bmp");

    // The fixed part of a named site's name is drawn whole: right-aligned, it leaves the left edge of its box
    // blank, and the name's edit starts after it, also once the window is wider.
    HWND prefix = GetDlgItem(window, IDC_NAMED_SITE_PREFIX);
    const RECT prefixRect = ScreenRect(prefix);
    const ScreenPixels prefixPixels = CaptureSettled(window, prefixRect);
    EXPECT_EQ(prefixPixels.CountOther(GetSysColor(COLOR_BTNFACE),
                                      RECT{prefixRect.left, prefixRect.top, prefixRect.left + 2, prefixRect.bottom}),
              0u)
        << "the text reaches the left edge of " << Describe(prefixRect);
    EXPECT_GE(ScreenRect(GetDlgItem(window, IDC_NAMED_SITE_NAME)).left, prefixRect.right);

    // Reachable: the point a person clicks at is the button's own.
    for (int id : {IDOK, IDCANCEL})
    {
        HWND button = GetDlgItem(window, id);
        const RECT rect = ScreenRect(button);
        const POINT centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        EXPECT_EQ(WindowFromPoint(centre), button) << "button " << id << " at " << Describe(rect);
    }
    const RECT wider = ScreenRect(window);
    ResizeWindow(window, std::min<LONG>(wider.right - wider.left + 100, workArea.right - workArea.left),
                 wider.bottom - wider.top);
    EXPECT_GE(ScreenRect(GetDlgItem(window, IDC_NAMED_SITE_NAME)).left, ScreenRect(prefix).right);
    PostClick(window, IDCANCEL);
    EXPECT_EQ(session.Finish(), UserAborted);
}

INSTANTIATE_TEST_SUITE_P(Dpi, InstallerWindowOnDisplay,
                         ::testing::Values(DisplayCase{"Dpi96Fresh", 96, false}, DisplayCase{"Dpi96Sites", 96, true},
                                           DisplayCase{"Dpi144Fresh", 144, false},
                                           DisplayCase{"Dpi144Sites", 144, true}),
                         [](const ::testing::TestParamInfo<DisplayCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
