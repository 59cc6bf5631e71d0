// TssCtrl.exe: its window and mutex are what the installer looks for, -startMinimized starts it
// minimised, and its uninstallation step closes it and removes its per-user settings.
#include <gtest/gtest.h>

#include "installer/ServiceControl.h"
#include "testsupport/TempDir.h"
#include "ProgramsFixture.h"

namespace {

// The arguments follow the closing quote directly, so they must be empty or begin with a space, as
// " -startMinimized" does. Returns the process handle for waiting on, or an empty one if the start
// fails.
testsupport::ScopedHandle StartPanel(const SiteFolder& site, const std::wstring& arguments)
{
    std::wstring commandLine = L"\"" + site.Path(L"TssCtrl.exe") + L"\"" + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write to its command line, hence a modifiable string and data().
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return {};
    CloseHandle(process.hThread);
    return testsupport::ScopedHandle(process.hProcess);
}

// #32770 is the window class Windows gives dialogs. Gives up with null after 200 tries, about 10
// seconds.
HWND WaitForWindow(const std::wstring& title)
{
    for (int i = 0; i < 200; ++i)
    {
        if (const HWND window = FindWindowW(L"#32770", title.c_str()))
            return window;
        Sleep(50);
    }
    return nullptr;
}

bool MutexExists(const std::wstring& title)
{
    // Opening rather than creating keeps the check from bringing the mutex into being itself.
    const testsupport::ScopedHandle mutex(OpenMutexW(SYNCHRONIZE, FALSE, (L"Local\\" + title).c_str()));
    return static_cast<bool>(mutex);
}

} // namespace

TEST(ControlPanel, IsFoundByItsWindowAndMutexAndRemovesItsSettingsOnUninstall)
{
    SiteFolder site(L"Panel");
    site.Place(L"TssCtrl.exe");
    const std::wstring title = site.SiteName() + L" Control Panel";
    EXPECT_FALSE(IsControlPanelOpen(site.SiteName()));

    const testsupport::ScopedHandle panel = StartPanel(site, L"");
    ASSERT_TRUE(panel);
    const HWND window = WaitForWindow(title);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(MutexExists(title));
    EXPECT_TRUE(IsControlPanelOpen(site.SiteName()));
    EXPECT_FALSE(IsIconic(window));

    // A second start of the same site's panel shows the first one and ends.
    const testsupport::ScopedHandle second = StartPanel(site, L"");
    EXPECT_EQ(WaitForSingleObject(second.get(), 10000), WAIT_OBJECT_0);
    // Starts at 1 so that a failed GetExitCodeProcess can't pass for success.
    DWORD secondExit = 1;
    GetExitCodeProcess(second.get(), &secondExit);
    EXPECT_EQ(secondExit, 0u);

    // Closing saves the window's place for the user; the uninstallation step removes it again.
    PostMessageW(window, WM_CLOSE, 0, 0);
    // PostMessageW returns at once, so the settings key is checked only after the process has
    // ended.
    EXPECT_EQ(WaitForSingleObject(panel.get(), 10000), WAIT_OBJECT_0);
    EXPECT_FALSE(IsControlPanelOpen(site.SiteName()));
    const std::wstring settingsKey = L"Software\\Tandrel\\Control Panel\\" + site.ServiceName();
    // Proves the key exists, which gives its absence after -uninstall a meaning.
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, settingsKey));

    const testsupport::ScopedHandle minimised = StartPanel(site, L" -startMinimized");
    const HWND minimisedWindow = WaitForWindow(title);
    ASSERT_NE(minimisedWindow, nullptr);
    // The window can be found before it is minimised, so this allows it about 5 more seconds.
    for (int i = 0; i < 100 && !IsIconic(minimisedWindow); ++i)
        Sleep(50);
    EXPECT_TRUE(IsIconic(minimisedWindow));

    // Runs while the minimised panel is still open, so it has to close that panel as well as
    // remove the settings.
    EXPECT_EQ(site.Run(L"TssCtrl.exe", L"-uninstall"), 0u);
    EXPECT_EQ(WaitForSingleObject(minimised.get(), 10000), WAIT_OBJECT_0) << "the open panel was closed";
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, settingsKey));
    // The parent key must go too, not just the site's own.
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Software\\Tandrel\\Control Panel"));
    EXPECT_FALSE(IsControlPanelOpen(site.SiteName()));
    testsupport::RemoveTree(site.Root());
}
