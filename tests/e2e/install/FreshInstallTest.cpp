// A fresh unattended installation end to end: what it prints, its exit code, and everything it leaves behind.
#include <gtest/gtest.h>

#include <windows.h>

#include "InstallRun.h"
#include "ShortcutReader.h"
#include "testsupport/TestEnv.h"

namespace {

// Runs the installer once for each kind of site and compares everything observable with what the
// site's name implies. The console lines and exit code come first, then the files, the uninstall
// entry, the shortcuts, the service and the product's own registry key. Nearly all expected values
// are built from the site name and the install folder derived from it, so a wrong name shows up in
// many checks at once.
constexpr wchar_t UninstallRoot[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr DWORD RestartRecommended = 16;  // the authentication package is loaded only after a restart
const std::wstring RestartWarning =
    L"Warning: Windows restart is recommended. Public key authentication, as well as virtual accounts that use a "
    L"custom security context, will not be fully operational until Windows is restarted.";

struct SiteCase {
    const char* what;
    std::wstring arguments;
    // The full name expected from the arguments: "-site=Lab" gives "Tandrel SSH Server - Lab". It
    // also names the install folder, the uninstall key and the menu folder.
    std::wstring siteName;
    bool startService;
};

// The service's state once it has had a few seconds to start.
DWORD SettledServiceState(const std::wstring& name, bool* exists)
{
    DWORD state = ServiceState(name, exists);
    // Polls up to 50 times at 100 ms, about five seconds. Any state other than start pending, or a
    // missing service, ends the wait at once, so a stopped service costs no time.
    for (int i = 0; i < 50 && *exists && state == SERVICE_START_PENDING; ++i) {
        Sleep(100);
        state = ServiceState(name, exists);
    }
    return state;
}

class FreshInstallation : public ::testing::TestWithParam<SiteCase> {
protected:
    // As a fixture member it is constructed before the test body and destroyed after it, and so
    // spans all the checks.
    ComForTest com;
};

TEST_P(FreshInstallation, InstallsAndRegistersTheSite)
{
    const SiteCase& c = GetParam();
    const std::wstring installDir = L"C:\\Program Files\\" + c.siteName;
    const InstallerRun run = RunInstaller(L"", c.arguments + L" -acceptEULA");
    ASSERT_FALSE(run.timedOut);

    FreshLinesOptions options;
    options.startService = c.startService;
    Lines expected = FreshInstallationLines(c.siteName, installDir, options);
    expected.push_back(RestartWarning);
    expected.push_back(L"Tandrel SSH Server 6.31 installation completed.");
    // The whole list is compared, so an extra, missing or reordered line fails; the warning and
    // the completion line must come last.
    EXPECT_EQ(run.installerLines, expected);
    // A successful installation does not end with 0 here: the code repeats the restart advice that
    // the warning line prints.
    EXPECT_EQ(run.exitCode, RestartRecommended);

    for (const std::wstring& file : PackageFiles())
        EXPECT_TRUE(FileExists(installDir + L"\\" + file)) << testing::PrintToString(file);
    EXPECT_TRUE(FileExists(installDir + L"\\pelvarh.dir"));

    const std::wstring entry = UninstallRoot + c.siteName;
    const std::wstring uninstaller = installDir + L"\\uninst.exe";
    // The registry lists values sorted: the order of writing is a unit test's matter.
    EXPECT_EQ(MachineValueNames(entry), (Lines{L"DisplayIcon", L"DisplayName", L"InstallDir", L"ProductName",
                                               L"UninstallParam", L"UninstallString", L"Version"}));
    EXPECT_EQ(MachineString(entry, L"DisplayName"), c.siteName + L" 6.31 (remove only)");
    EXPECT_EQ(MachineString(entry, L"DisplayIcon"), uninstaller);
    EXPECT_EQ(MachineString(entry, L"UninstallString"), L"\"" + uninstaller + L"\" \"" + c.siteName + L"\"");
    EXPECT_EQ(MachineString(entry, L"UninstallParam"), FreshUninstallCommands(c.siteName, installDir));
    EXPECT_EQ(MachineString(entry, L"InstallDir"), installDir);
    EXPECT_EQ(MachineString(entry, L"ProductName"), L"Tandrel SSH Server");
    EXPECT_EQ(MachineString(entry, L"Version"), L"6.31");

    struct Link {
        std::wstring path, target, arguments, description;
    };
    const std::wstring menu = ProgramsFolderPath() + L"\\" + c.siteName;
    const std::wstring controlPanel = installDir + L"\\TssCtrl.exe";
    // Only the first description carries the site name; the other two carry the product name. For
    // Lab that is "Tandrel SSH Server - Lab 6.31 Control Panel" against "Tandrel SSH Server 6.31
    // Control Panel". On the default site the two texts are equal, so only the named sites can
    // tell a mix-up.
    for (const Link& link :
         {Link{menu + L"\\" + c.siteName + L" Control Panel.lnk", controlPanel, L"", c.siteName + L" 6.31 Control Panel"},
          Link{menu + L"\\Uninstall " + c.siteName + L".lnk", uninstaller, L"\"" + c.siteName + L"\"",
               L"Uninstall Tandrel SSH Server 6.31"},
          Link{CommonAdminToolsPath() + L"\\" + c.siteName + L" Control Panel.lnk", controlPanel, L"",
               L"Tandrel SSH Server 6.31 Control Panel"}}) {
        const ShortcutFields fields = ReadShortcut(link.path);
        // The fields of a shortcut that did not load mean nothing, so the test stops here and does
        // not compare them.
        ASSERT_TRUE(fields.loaded) << testing::PrintToString(link.path);
        EXPECT_EQ(fields.target, link.target);
        EXPECT_EQ(fields.arguments, link.arguments);
        EXPECT_EQ(fields.workingDirectory, installDir);
        EXPECT_EQ(fields.description, link.description);
    }

    bool serviceExists = false;
    const DWORD serviceState = SettledServiceState(ServiceNameOf(c.siteName), &serviceExists);
    EXPECT_TRUE(serviceExists) << "service " << testing::PrintToString(ServiceNameOf(c.siteName));
    // A service still starting when the polling ends matches neither state and fails the check.
    EXPECT_EQ(serviceState, c.startService ? DWORD(SERVICE_RUNNING) : DWORD(SERVICE_STOPPED));
    EXPECT_NE(ClassRegisteredFor(installDir + L"\\TssCfgManip.exe"), L"");
    EXPECT_EQ(MachineNumber(L"SOFTWARE\\Tandrel\\" + ServiceNameOf(c.siteName), L"FirstRunFlag"), 1u);
}

// Each case has a site name of its own, so folders, registry entries and shortcuts do not collide
// if the cases share a machine. Only the last one asks for the service to be started.
INSTANTIATE_TEST_SUITE_P(Sites, FreshInstallation,
                         ::testing::Values(SiteCase{"default site", L"-defaultSite", L"Tandrel SSH Server", false},
                                           SiteCase{"site Lab", L"-site=Lab", L"Tandrel SSH Server - Lab", false},
                                           SiteCase{"site Run, service started", L"-site=Run -startService",
                                                    L"Tandrel SSH Server - Run", true}));

}  // namespace
