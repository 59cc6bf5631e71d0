// Unattended installations end to end, in this order in one prefix: failures rolled back (on a machine with no
// site yet: the configuration tool's COM class is one for all sites, and a rollback unregisters it), warnings
// that let the installation complete, and fresh installations with everything they leave behind.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <functional>

#include "InstallRun.h"
#include "ShortcutReader.h"

namespace {

// Ends with a backslash so that a site name can be appended directly.
constexpr wchar_t UninstallRoot[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// An exit code bit that combines with the other warning bits: 4 | 16 gives 20. When a warning
// turns into an abort, the code is 900 plus the bit, here 916.
constexpr DWORD RestartRecommended = 16;

std::wstring SiteName(const std::wstring& id)
{
    return L"Tandrel SSH Server - " + id;
}

// Machine states a case sets up before the run.
void NoPreparation(const std::wstring&) {}

// With the site's uninstall key already a link to nowhere, the installer cannot write its entry.
// That step comes late, so files, shortcuts and registrations exist by then and have to be rolled
// back.
void UnwritableUninstallEntry(const std::wstring& id)
{
    CreateDanglingLink(UninstallRoot + SiteName(id));
}

void FolderInPlaceOfTheFirstShortcut(const std::wstring& id)
{
    // CreateDirectoryW makes one level only, so the menu folder must come before the folder inside
    // it.
    const std::wstring menu = ProgramsFolderPath() + L"\\" + SiteName(id);
    CreateDirectoryW(menu.c_str(), nullptr);
    // A directory that bears the shortcut's file name keeps the link file from being saved there.
    CreateDirectoryW((menu + L"\\" + SiteName(id) + L" Control Panel.lnk").c_str(), nullptr);
}

// Gives the site a Halvern key with one ordinary value and one subkey that cannot be opened, so
// copying the whole tree fails partway. The same state serves both tables: with -abortOnWarning=4
// it ends in 904, without it in a completed installation with warning bit 4.
void UncopyablePasswordCache(const std::wstring& id)
{
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, (L"SOFTWARE\\Tandrel\\Halvern-" + id).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                    nullptr, &key, nullptr);
    // Four bytes are the letter and its terminator, two bytes each.
    RegSetValueExW(key, L"Cached", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"x"), 4);
    RegCloseKey(key);
    CreateDanglingLink(L"SOFTWARE\\Tandrel\\Halvern-" + id + L"\\Unreadable");
}

// One row of the table below. Rows are filled by position, so a new member has to go in the same
// place in each row.
struct FailureCase
{
    const char* what;
    std::wstring installer; // a test installer, or empty for the built one
    std::wstring siteId;
    std::wstring options;
    // Called with the site id before the first snapshot.
    std::function<void(const std::wstring&)> prepare;
    DWORD exitCode;
    std::wstring lineStart; // a console line beginning so; empty: none expected
};

class RolledBackFailure : public ::testing::TestWithParam<FailureCase>
{};

// Prepares the machine, takes a snapshot on each side of the run and demands that the two agree.
// Exit code and console lines then show that the run failed at the intended step and really rolled
// something back, since an installer that stopped before doing anything would also leave no
// difference.
TEST_P(RolledBackFailure, EndsWithItsCodeAndLeavesTheMachineAsItWas)
{
    const FailureCase& c = GetParam();
    // Must come before the first snapshot, so that the prepared links and folders count as the
    // original state and the rollback has to leave them alone.
    c.prepare(c.siteId);
    const std::wstring siteKey = L"SOFTWARE\\Tandrel\\" + ServiceNameOf(SiteName(c.siteId));
    const testsupport::MachineSnapshot before = TakeSnapshot();
    const InstallerRun run = RunInstaller(c.installer, L"-site=" + c.siteId + L" -acceptEULA " + c.options);
    const testsupport::MachineSnapshot after = TakeSnapshot();
    // After a timeout the exit code and lines say nothing useful, so the test stops here.
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(DiffWithoutProductKey(before, after), "") << testing::PrintToString(run.lines);
    // The comparison above ignores everything under the product key, so a leftover site key would
    // go unnoticed without this check.
    EXPECT_FALSE(testsupport::MachineKeyExists(siteKey));

    // Starts out true for a row that expects no line, such as the one with exit code 121.
    bool sawLine = c.lineStart.empty();
    bool sawRollback = false;
    for (const std::wstring& line : run.installerLines)
    {
        sawLine = sawLine || line.rfind(c.lineStart, 0) == 0;
        // The installation directory is created early, so its removal is expected in each of these
        // failures. For F113 the line names 'C:\Program Files\Tandrel SSH Server - F113'.
        sawRollback =
            sawRollback || line.rfind(L"Rollback: removing previously created directory 'C:\\Program Files\\" +
                                          SiteName(c.siteId) + L"'",
                                      0) == 0;
        EXPECT_NE(line, L"Tandrel SSH Server 6.31 installation completed.");
    }
    EXPECT_TRUE(sawLine) << testing::PrintToString(c.lineStart) << "\n" << testing::PrintToString(run.lines);
    EXPECT_TRUE(sawRollback) << testing::PrintToString(run.lines);
}

// 1060 is ERROR_SERVICE_DOES_NOT_EXIST. The same text ends an error line in the first table and a
// warning line in the second.
const std::wstring ServiceMissing = L"OpenSCManager() failed: Windows error 1060";

// Each row has its own site id, so no case meets another's folders or keys, and the digits of the
// id repeat the expected exit code. Codes from 900 up are warnings turned into aborts: 908 is 900
// + 8 and 904 is 900 + 4. The rows with an empty installer run the built one and get their failure
// from the prepared machine state.
INSTANTIATE_TEST_SUITE_P(
    Table, RolledBackFailure,
    ::testing::Values(
        FailureCase{"uninstall entry cannot be written", L"", L"F113", L"", UnwritableUninstallEntry, 113,
                    L"ERROR: Registering uninstaller failed: "},
        FailureCase{"shortcut cannot be saved", L"", L"F105", L"", FolderInPlaceOfTheFirstShortcut, 105,
                    L"ERROR: Creating shortcut failed: IPersistFile::Save() failed"},
        FailureCase{"service registration exits with 1", L"tn-inst-service-exit-1.exe", L"F110", L"", NoPreparation,
                    110, L"ERROR: Registering service failed: Error code 0x00000001 received."},
        FailureCase{"server registration exits with 1", L"tn-inst-cfgtool-exit-1.exe", L"F111", L"", NoPreparation, 111,
                    L"ERROR: Registering server failed: Error code 0x00000001 received"},
        FailureCase{"configuration tool exits with 121", L"tn-inst-cfgtool-121.exe", L"F121", L"", NoPreparation, 121,
                    L""},
        FailureCase{"service cannot be started, aborting on warning 8", L"tn-inst-service-unregistered.exe", L"F908",
                    L"-startService -abortOnWarning=8", NoPreparation, 908,
                    L"ERROR: Restarting service failed: " + ServiceMissing},
        FailureCase{"password cache cannot be copied, aborting on warning 4", L"", L"F904", L"-abortOnWarning=4",
                    UncopyablePasswordCache, 904,
                    L"ERROR: Failed to upgrade password cache from Halvern 5.50 or earlier: SHCopyKey() failed: "
                    L"Windows error 2"}));

// Has the shape of FailureCase, but here the exit code is a set of warning bits and the expected
// line is a warning.
struct WarningCase
{
    const char* what;
    std::wstring installer;
    std::wstring siteId;
    std::wstring options;
    std::function<void(const std::wstring&)> prepare;
    DWORD exitCode;
    std::wstring warningStart; // a console line beginning so; empty: none expected
};

class CompletedWithWarning : public ::testing::TestWithParam<WarningCase>
{};

// The counterpart of the rollback test: the same kinds of trouble, but the run must finish and
// report them in its exit code. No snapshots are compared, because the site is meant to stay
// installed, and the test does not uninstall it.
TEST_P(CompletedWithWarning, CompletesAndExitsWithTheWarningBits)
{
    const WarningCase& c = GetParam();
    c.prepare(c.siteId);
    const InstallerRun run = RunInstaller(c.installer, L"-site=" + c.siteId + L" -acceptEULA " + c.options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, c.exitCode);
    // Guards the call to back() below, which needs at least one line.
    ASSERT_FALSE(run.installerLines.empty());
    // Completion has to be the last of the installer's own lines, so warnings can only come before
    // it.
    EXPECT_EQ(run.installerLines.back(), L"Tandrel SSH Server 6.31 installation completed.");
    bool sawWarning = c.warningStart.empty();
    for (const std::wstring& line : run.installerLines)
        sawWarning = sawWarning || line.rfind(c.warningStart, 0) == 0;
    EXPECT_TRUE(sawWarning) << testing::PrintToString(run.lines);
    // Shows that the uninstall entry was written in spite of the warning.
    EXPECT_EQ(MachineString(UninstallRoot + SiteName(c.siteId), L"Version"), L"6.31");
}

// Each code includes the restart bit, so the rows expect 4 | 16 = 20, 8 | 16 = 24 and again 20.
// The first row expects no warning line, so there the exit code alone carries the result.
INSTANTIATE_TEST_SUITE_P(
    Table, CompletedWithWarning,
    ::testing::Values(
        WarningCase{"configuration tool exits with 4", L"tn-inst-cfgtool-4.exe", L"W4", L"", NoPreparation,
                    4 | RestartRecommended, L""},
        WarningCase{"service cannot be started", L"tn-inst-service-unregistered.exe", L"W8", L"-startService",
                    NoPreparation, 8 | RestartRecommended, L"Warning: Restarting service failed: " + ServiceMissing},
        WarningCase{"password cache cannot be copied", L"", L"W904", L"", UncopyablePasswordCache,
                    4 | RestartRecommended,
                    L"Warning: Failed to upgrade password cache from Halvern 5.50 or earlier: SHCopyKey() failed: "
                    L"Windows error 2"}));

// Compared as a whole line, so the wording must match the installer's exactly. It is expected just
// before the completion line.
const std::wstring RestartWarning =
    L"Warning: Windows restart is recommended. Public key authentication, as well as virtual accounts that use a "
    L"custom security context, will not be fully operational until Windows is restarted.";

// The arguments choose the site, and siteName is the full name that must result from them. Folder,
// shortcut, service and registry names are all derived from it.
struct SiteCase
{
    const char* what;
    std::wstring arguments;
    std::wstring siteName;
    bool startService;
};

// The service's state once it has had a few seconds to start.
DWORD SettledServiceState(const std::wstring& name, bool* exists)
{
    DWORD state = ServiceState(name, exists);
    // At most 50 waits of 100 ms, so about five seconds. The loop ends at once for a service that
    // is missing or in any state other than start pending, so sites that were not started cost no
    // time.
    for (int i = 0; i < 50 && *exists && state == SERVICE_START_PENDING; ++i)
    {
        Sleep(100);
        state = ServiceState(name, exists);
    }
    return state;
}

class FreshInstallation : public ::testing::TestWithParam<SiteCase>
{
protected:
    // Keeps COM initialised for the whole test body, which ReadShortcut needs, and releases it
    // when the fixture is destroyed.
    ComForTest com;
};

// Installs with the built installer, then checks each kind of trace it leaves: console lines,
// files, uninstall entry, shortcuts, service, COM class and site key. The site stays installed, so
// the next row runs on a machine that already has this one.
TEST_P(FreshInstallation, InstallsAndRegistersTheSite)
{
    const SiteCase& c = GetParam();
    const std::wstring installDir = L"C:\\Program Files\\" + c.siteName;
    const InstallerRun run = RunInstaller(L"", c.arguments + L" -acceptEULA");
    ASSERT_FALSE(run.timedOut);

    FreshLinesOptions options;
    options.startService = c.startService;
    // The helper covers the lines up to the optional service start. The two lines that close each
    // of these runs are added here.
    Lines expected = FreshInstallationLines(c.siteName, installDir, options);
    expected.push_back(RestartWarning);
    expected.push_back(L"Tandrel SSH Server 6.31 installation completed.");
    // Compares the complete lists, so a missing, extra or reordered line fails, and so does an
    // unexpected warning.
    EXPECT_EQ(run.installerLines, expected);
    // Exactly the restart bit: any other warning bit would change the code.
    EXPECT_EQ(run.exitCode, RestartRecommended);

    for (const std::wstring& file : PackageFiles())
        EXPECT_TRUE(FileExists(installDir + L"\\" + file)) << testing::PrintToString(file);
    // Checked apart from the loop because it is installed in addition to the package files.
    EXPECT_TRUE(FileExists(installDir + L"\\pelvarh.dir"));

    const std::wstring entry = UninstallRoot + c.siteName;
    const std::wstring uninstaller = installDir + L"\\uninst.exe";
    // The registry lists values sorted: the order of writing is a unit test's matter.
    EXPECT_EQ(MachineValueNames(entry),
              (Lines{L"DisplayIcon", L"DisplayName", L"DisplayVersion", L"EstimatedSize", L"InstallDate", L"InstallDir",
                     L"NoModify", L"NoRepair", L"ProductName", L"Publisher", L"QuietUninstallString", L"UninstallParam",
                     L"UninstallString", L"Version"}));
    EXPECT_EQ(MachineString(entry, L"DisplayName"), c.siteName + L" 6.31 (remove only)");
    EXPECT_EQ(MachineString(entry, L"DisplayIcon"), uninstaller);
    // Both parts are quoted because both contain spaces; the site name tells the shared
    // uninstaller program which site is meant.
    EXPECT_EQ(MachineString(entry, L"UninstallString"), L"\"" + uninstaller + L"\" \"" + c.siteName + L"\"");
    // Ties the stored command list to the helper, so a new installation step also has to be
    // reflected in FreshUninstallCommands.
    EXPECT_EQ(MachineString(entry, L"UninstallParam"), FreshUninstallCommands(c.siteName, installDir));
    EXPECT_EQ(MachineString(entry, L"InstallDir"), installDir);
    EXPECT_EQ(MachineString(entry, L"ProductName"), L"Tandrel SSH Server");
    EXPECT_EQ(MachineString(entry, L"Version"), L"6.31");

    struct Link
    {
        std::wstring path, target, arguments, description;
    };
    const std::wstring menu = ProgramsFolderPath() + L"\\" + c.siteName;
    const std::wstring controlPanel = installDir + L"\\TssCtrl.exe";
    // The two Control Panel links share a target but not a description. For site Lab the menu link
    // says "Tandrel SSH Server - Lab 6.31 Control Panel", while the one in the common folder says
    // "Tandrel SSH Server 6.31 Control Panel".
    for (const Link& link : {Link{menu + L"\\" + c.siteName + L" Control Panel.lnk", controlPanel, L"",
                                  c.siteName + L" 6.31 Control Panel"},
                             Link{menu + L"\\Uninstall " + c.siteName + L".lnk", uninstaller,
                                  L"\"" + c.siteName + L"\"", L"Uninstall Tandrel SSH Server 6.31"},
                             Link{CommonAdminToolsPath() + L"\\" + c.siteName + L" Control Panel.lnk", controlPanel,
                                  L"", L"Tandrel SSH Server 6.31 Control Panel"}})
    {
        const ShortcutFields fields = ReadShortcut(link.path);
        // Stops at the first link that cannot be loaded, as its other fields would hold only
        // defaults.
        ASSERT_TRUE(fields.loaded) << testing::PrintToString(link.path);
        EXPECT_EQ(fields.target, link.target);
        EXPECT_EQ(fields.arguments, link.arguments);
        EXPECT_EQ(fields.workingDirectory, installDir);
        EXPECT_EQ(fields.description, link.description);
    }

    bool serviceExists = false;
    const DWORD serviceState = SettledServiceState(ServiceNameOf(c.siteName), &serviceExists);
    EXPECT_TRUE(serviceExists) << "service " << testing::PrintToString(ServiceNameOf(c.siteName));
    EXPECT_EQ(serviceState, c.startService ? DWORD(SERVICE_RUNNING) : DWORD(SERVICE_STOPPED));
    // The class is shared by all sites, so finding this site's own path shows that the latest
    // installation took the registration over.
    EXPECT_NE(ClassRegisteredFor(installDir + L"\\TssCfgManip.exe"), L"");
    EXPECT_EQ(MachineNumber(L"SOFTWARE\\Tandrel\\" + ServiceNameOf(c.siteName), L"FirstRunFlag"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Sites, FreshInstallation,
                         ::testing::Values(SiteCase{"default site", L"-defaultSite", L"Tandrel SSH Server", false},
                                           SiteCase{"site Lab", L"-site=Lab", L"Tandrel SSH Server - Lab", false},
                                           SiteCase{"site Run, service started", L"-site=Run -startService",
                                                    L"Tandrel SSH Server - Run", true}));

// Aborts after the configuration tool that must keep the Config folder and the site key: those of an earlier
// installation of the site, or everything when -noRollback is given. Last: the first case installs a site.
// (The tool's -install writes a new host key over the earlier one, so only the files' presence is checked.)
struct KeptConfigurationCase
{
    const char* what;
    std::wstring siteId;
    // When true, the test first installs the site completely, so the aborted run is an upgrade.
    bool installedBefore;
    std::wstring options;
};

class AbortKeepingTheConfiguration : public ::testing::TestWithParam<KeptConfigurationCase>
{};

TEST_P(AbortKeepingTheConfiguration, KeepsTheConfigFolderAndTheSiteKey)
{
    const KeptConfigurationCase& c = GetParam();
    const std::wstring config = L"C:\\Program Files\\" + SiteName(c.siteId) + L"\\Config\\";
    const std::wstring siteKey = L"SOFTWARE\\Tandrel\\" + ServiceNameOf(SiteName(c.siteId));
    if (c.installedBefore)
    {
        const InstallerRun first = RunInstaller(L"", L"-site=" + c.siteId + L" -acceptEULA");
        // 16 alone means a clean first installation. Without it the second run would not be
        // testing an upgrade.
        ASSERT_EQ(first.exitCode, RestartRecommended) << testing::PrintToString(first.lines);
    }

    // The restart recommendation comes at the end of an otherwise successful run, so aborting on
    // bit 16 fails the installation after the configuration tool has done its work.
    const InstallerRun run = RunInstaller(L"", L"-site=" + c.siteId + L" -acceptEULA -abortOnWarning=16 " + c.options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 900 + RestartRecommended) << testing::PrintToString(run.lines);
    EXPECT_TRUE(FileExists(config + L"TnSshServer-HostKeys.wst"));
    EXPECT_TRUE(FileExists(config + L"TnSshServer-Settings.wst"));
    EXPECT_EQ(MachineNumber(siteKey, L"FirstRunFlag"), 1u);
    // rfind returns 0 only when the line begins with the text, so these checks forbid both kinds
    // of rollback line. Removing single directories is still allowed; only the removal of a whole
    // tree or of a registry key would take the configuration away.
    for (const std::wstring& line : run.installerLines)
    {
        EXPECT_NE(line.rfind(L"Rollback: removing previously created directory tree", 0), 0u) << line;
        EXPECT_NE(line.rfind(L"Rollback: removing previously created registry key", 0), 0u) << line;
    }
}

// "Up" is kept because the site existed before; "Keep" is a new site whose rollback is switched
// off.
INSTANTIATE_TEST_SUITE_P(Table, AbortKeepingTheConfiguration,
                         ::testing::Values(KeptConfigurationCase{"upgrade", L"Up", true, L""},
                                           KeptConfigurationCase{"noRollback", L"Keep", false, L"-noRollback"}));

} // namespace
