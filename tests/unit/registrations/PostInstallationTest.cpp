// The post-installation steps: configuration tool, first-run flag, password cache, service restart and the
// restart notice.
#include "RegistrationsFixture.h"

#include <shlwapi.h>

#include "foundation/WindowsErrorText.h"
#include "winsys/Path.h"
#include "core/SiteInfo.h"
#include "installer/PostInstallation.h"
#include "testsupport/CommandLineSplit.h"
#include "testsupport/ImportSeam.h"

namespace {

// Checks the steps that follow the file installation: the command line for the configuration tool
// and the handling of its exit code, the first-run flag, the copy of the password cache, the
// service restart, the restart notice and the start of the control panel. Inputs go in through the
// shared State and TssState, and results are read from the exit code, the warning bits, the
// console lines and the registry. Failures that are hard to provoke come from hooked Windows
// functions. Several tests run a failure twice, first as a warning and then with its bit in the
// abort mask, where the exit code becomes 900 plus that bit.
struct CommandLineCase
{
    const char* what;
    bool force;
    BYTE abortOnWarningMask;
    bool interactive;
    std::wstring keypairs, settings, siteType;
    std::wstring expectedTail; // after "\"<dir>\\TssCfgManip.exe\" -install"
};

class ConfigurationToolCommandLineCases : public RegistrationsTest,
                                          public ::testing::WithParamInterface<CommandLineCase>
{};

TEST_P(ConfigurationToolCommandLineCases, AppendsTheOptionsInOrder)
{
    const CommandLineCase& c = GetParam();
    SCOPED_TRACE(c.what);
    // The folder contains spaces, so the program path must come out quoted; the options follow the
    // closing quote.
    State().installDir = L"C:\\Program Files\\Tandrel SSH Server";
    State().force = c.force;
    State().abortOnWarningMask = c.abortOnWarningMask;
    State().interactive = c.interactive;
    TssState().keypairsFile = c.keypairs;
    TssState().settingsFile = c.settings;
    TssState().siteTypeSettingsFile = c.siteType;
    EXPECT_EQ(ConfigurationToolCommandLine(),
              L"\"C:\\Program Files\\Tandrel SSH Server\\TssCfgManip.exe\" -install" + c.expectedTail);
}

// The mask is the sum of the chosen warning values, so 4 and 16 give 20, and a mask of 0 adds no
// option. A value is quoted when it contains a space. In the backslash case the quoted value ends
// in a doubled backslash, because a single one before the closing quote would escape that quote
// and pull -settingsFile into the same argument.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfigurationToolCommandLineCases,
    ::testing::Values(
        CommandLineCase{"nothing", false, 0, false, L"", L"", L"", L""},
        CommandLineCase{"force", true, 0, false, L"", L"", L"", L" -force"},
        CommandLineCase{"abortOnWarning=4,16", false, 20, false, L"", L"", L"", L" -abortOnWarningMask=20"},
        CommandLineCase{"abort on all", false, 255, false, L"", L"", L"", L" -abortOnWarningMask=255"},
        CommandLineCase{"interactive", false, 0, true, L"", L"", L"", L" -interactive"},
        CommandLineCase{"keypairs with a space", false, 0, false, L"C:\\My Keys\\k.txt", L"", L"",
                        L" -keypairsFile=\"C:\\My Keys\\k.txt\""},
        CommandLineCase{"keypairs without a space", false, 0, false, L"C:\\Keys\\k.txt", L"", L"",
                        L" -keypairsFile=C:\\Keys\\k.txt"},
        CommandLineCase{"a value ending in a backslash keeps the options after it", false, 0, false, L"C:\\My Keys\\",
                        L"C:\\s.wst", L"", L" -keypairsFile=\"C:\\My Keys\\\\\" -settingsFile=C:\\s.wst"},
        CommandLineCase{"everything, in order", true, 0, true, L"C:\\k", L"C:\\My Settings\\s.wst", L"C:\\t.wst",
                        L" -force -interactive -keypairsFile=C:\\k -settingsFile=\"C:\\My Settings\\s.wst\""
                        L" -siteTypeSettingsFile=C:\\t.wst"}));

// The configuration tool reads its arguments as wmain does: every file comes back whole, and the options after
// a value ending in backslashes still count.
TEST_F(RegistrationsTest, ConfigurationToolCommandLineRoundTrips)
{
    State().installDir = L"C:\\Program Files\\Tandrel SSH Server - Lab";
    State().force = true;
    // Zero means that no mask option is written, so none appears among the arguments expected
    // below.
    State().abortOnWarningMask = 0;
    State().interactive = true;
    TssState().keypairsFile = L"C:\\Key Files\\";
    // Two trailing backslashes and no white space: outside quotes they are literal, so both must
    // come back and neither may be doubled.
    TssState().settingsFile = L"C:\\s\\\\";
    // A tab separates arguments just as a space does, so this value needs quotes too.
    TssState().siteTypeSettingsFile = L"C:\\a\tb c.wst";
    EXPECT_EQ(testsupport::SplitCommandLine(ConfigurationToolCommandLine()),
              (std::vector<std::wstring>{L"C:\\Program Files\\Tandrel SSH Server - Lab\\TssCfgManip.exe", L"-install",
                                         L"-force", L"-interactive", L"-keypairsFile=C:\\Key Files\\",
                                         L"-settingsFile=C:\\s\\\\", L"-siteTypeSettingsFile=C:\\a\tb c.wst"}));
}

// Leaves the caller's exit code variable untouched, as a failed call may, and sets the last error
// that the caller can report.
BOOL WINAPI FailingGetExitCodeProcess(HANDLE, LPDWORD)
{
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

class PostInstallationTest : public RegistrationsTest
{
protected:
    // Selects a site of its own; its site key and former key are removed before and after.
    void SelectOwnSite()
    {
        // The selection comes first because both key paths below are derived from the selected
        // site. The unique name keeps the test away from the keys of an installed site.
        SelectSite(L"Tandrel SSH Server - " + UniqueName(L"reg"));
        siteKey = SelectedSite().ProductKeyPath();
        // The former key is a sibling of the site key: the same parent with the site's former name
        // as its last part.
        formerKey = JoinPath(SplitPath(siteKey).parent, SelectedSite().FormerName());
        // Keys left by an interrupted run would change the results, since the password cache step
        // depends on whether the site key exists.
        DeleteMachineTree(siteKey);
        DeleteMachineTree(formerKey);
    }
    void TearDown() override
    {
        // The path stays empty in tests that do not call SelectOwnSite, and then there is no tree
        // to delete. Both paths are set together, so testing one is enough.
        if (!siteKey.empty())
        {
            DeleteMachineTree(siteKey);
            DeleteMachineTree(formerKey);
        }
        RegistrationsTest::TearDown();
    }
    std::wstring siteKey, formerKey;
};

TEST_F(PostInstallationTest, ConfigurationToolCodesEndTheRunOrAddWarnings)
{
    const std::wstring tool = dir.Join(L"TssCfgManip.exe");
    struct Case
    {
        const wchar_t* fixture;
        DWORD exitCode;
        // The warning bits expected afterwards; compared only when the run was not ended.
        DWORD warnings;
    };
    // Tool code 121 ends the run with the same code. Code 4 is taken as a warning and joins the 16
    // already set, giving 20. Code 0 leaves the 16 as it was.
    for (const Case& c :
         {Case{L"tn-cfgtool-121.exe", 121, 0}, Case{L"tn-cfgtool-4.exe", 0, 4 | 16}, Case{L"tn-exit-0.exe", 0, 16}})
    {
        PlaceFixtureProgram(c.fixture, tool);
        // Set again for each case, so that a result which replaced the earlier warnings instead of
        // adding to them would show.
        State().warnings = 16;
        EXPECT_EQ(ExitCodeOf([] { RunConfigurationTool(); }), c.exitCode) << c.fixture;
        if (c.exitCode == 0)
        {
            EXPECT_EQ(State().warnings, c.warnings) << c.fixture;
        }
    }
    // Checked after the loop, so it covers the failing case as well: the step itself prints
    // nothing, even when it ends the run.
    EXPECT_TRUE(console.Lines().empty());
}

TEST_F(PostInstallationTest, ConfigurationToolWhoseCodeCannotBeReadEndsTheRunWith259)
{
    PlaceFixtureProgram(L"tn-exit-0.exe", dir.Join(L"TssCfgManip.exe"));
    testsupport::ImportHook<decltype(&::GetExitCodeProcess)> hook("GetExitCodeProcess", &FailingGetExitCodeProcess);
    // The fixture program really exits with 0, so 259 (0x103) cannot have come from it; it is the
    // value used when the code cannot be read.
    EXPECT_EQ(ExitCodeOf([] { RunConfigurationTool(); }), 259u);
}

TEST_F(PostInstallationTest, FirstRunFlagOnlyWithoutAnySettingsFile)
{
    SelectOwnSite();
    const std::wstring existingSettings = dir.Join(L"given.wst");
    testsupport::WriteFileBytes(existingSettings, "x");
    struct Case
    {
        const char* what;
        bool siteSettingsExist;
        std::wstring settingsOption;
        DWORD flag;
    };
    // The flag is 0 if the site already has settings or the option names an existing file. A
    // missing file or a folder does not count as settings, so those two rows still expect 1.
    for (const Case& c : {Case{"fresh site", false, L"", 1}, Case{"site settings exist", true, L"", 0},
                          Case{"-settings names a file", false, existingSettings, 0},
                          Case{"-settings names a missing file", false, dir.Join(L"none.wst"), 1},
                          Case{"-settings names a folder", false, dir.Path(), 1}})
    {
        // Each case must start without the site key and the Config folder, or the flag and
        // settings of the case before it would decide the result.
        DeleteMachineTree(siteKey);
        testsupport::RemoveTree(dir.Join(L"Config"));
        if (c.siteSettingsExist)
        {
            CreateDirectoryW(dir.Join(L"Config").c_str(), nullptr);
            testsupport::WriteFileBytes(dir.Join(L"Config\\TnSshServer-Settings.wst"), "x");
        }
        TssState().settingsFile = c.settingsOption;
        MarkFirstRun();
        EXPECT_EQ(MachineNumber(siteKey, L"FirstRunFlag"), c.flag) << c.what;
    }
}

// Reports its failure through the return value, as the registry functions do; the last error is
// not involved.
DWORD WINAPI FailingSHCopyKeyW(HKEY, LPCWSTR, HKEY, DWORD)
{
    return ERROR_ACCESS_DENIED;
}

TEST_F(PostInstallationTest, PasswordCacheIsCopiedOnlyIntoAMissingSiteKey)
{
    SelectOwnSite();
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (formerKey + L"\\Cache").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size is in bytes: six letters and the terminating null make 7 characters of 2 bytes, 14
    // in all.
    RegSetValueExW(key, L"Entry", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"secret"), 14);
    RegCloseKey(key);

    // SelectOwnSite deleted the site key, so this call finds only the former one and copies it
    // together with its Cache subkey.
    UpgradePasswordCache();
    EXPECT_EQ(MachineString(siteKey + L"\\Cache", L"Entry"), L"secret");

    // Removes the subkey but keeps the site key itself. A second copy would bring Cache back, so
    // its absence afterwards shows that the existing key stopped the copy.
    DeleteMachineTree(siteKey + L"\\Cache");
    UpgradePasswordCache(); // both keys present: nothing copied
    EXPECT_FALSE(MachineKeyExists(siteKey + L"\\Cache"));
    EXPECT_EQ(State().warnings, 0u);
    EXPECT_TRUE(console.Lines().empty());
}

TEST_F(PostInstallationTest, PasswordCacheCopyFailureIsWarning4Or904)
{
    SelectOwnSite();
    HKEY key = nullptr;
    // An empty former key is enough here: its existence leads to the copy, which the hook then
    // refuses.
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, formerKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    RegCloseKey(key);
    testsupport::ImportHook<decltype(&::SHCopyKeyW)> hook("SHCopyKeyW", &FailingSHCopyKeyW);
    const std::wstring line = L"Failed to upgrade password cache from Halvern 5.50 or earlier: SHCopyKey() failed: " +
                              WindowsErrorText(ERROR_ACCESS_DENIED);

    EXPECT_EQ(ExitCodeOf([] { UpgradePasswordCache(); }), 0u);
    EXPECT_EQ(State().warnings, 4u);
    EXPECT_EQ(console.Lines(), Lines{L"Warning: " + line});

    // The copy is attempted only while the site key is missing, so it is deleted in case the first
    // attempt created it.
    DeleteMachineTree(siteKey);
    console.Clear();
    // The mask now contains the bit of this warning, so the same failure ends the run with 904 and
    // its line begins with ERROR instead of Warning.
    State().abortOnWarningMask = 4;
    EXPECT_EQ(ExitCodeOf([] { UpgradePasswordCache(); }), 904u);
    EXPECT_EQ(console.Lines(), (Lines{L"ERROR: " + line, L"Aborting...", L""}));
}

TEST_F(PostInstallationTest, ServiceThatCannotBeStartedIsWarning8Or908)
{
    SelectOwnSite();
    const std::wstring site = L"Tandrel SSH Server - Nowhere";
    const std::wstring failure =
        L"Restarting service failed: OpenSCManager() failed: " + WindowsErrorText(ERROR_SERVICE_DOES_NOT_EXIST);
    EXPECT_EQ(ExitCodeOf([&] { RestartService(site); }), 0u);
    EXPECT_EQ(State().warnings, 8u);
    EXPECT_EQ(console.Lines(), (Lines{L"Restarting " + site + L" service.", L"Warning: " + failure}));

    console.Clear();
    // Bit 8 belongs to the restart failure, so the same attempt now gives 908. The line announcing
    // the restart is printed in both runs.
    State().abortOnWarningMask = 8;
    EXPECT_EQ(ExitCodeOf([&] { RestartService(site); }), 908u);
    EXPECT_EQ(console.Lines(),
              (Lines{L"Restarting " + site + L" service.", L"ERROR: " + failure, L"Aborting...", L""}));
}

TEST_F(PostInstallationTest, RestartNoticeBelowVersion11)
{
    const std::wstring line = std::wstring(L"Windows restart is recommended. ") + std::wstring(RestartNoticeText);
    struct Case
    {
        DWORD version;
        BYTE mask;
        bool applies;
        DWORD exitCode;
        Lines lines;
    };
    // Versions 11 and 12 are silent, even with bit 16 in the mask. Versions 10 and 0 lie below the
    // limit and give the notice as warning 16. With that bit in the mask, version 10 ends the run
    // with 916.
    for (const Case& c : {Case{11, 0, false, 0, {}}, Case{12, 16, false, 0, {}},
                          Case{10, 0, true, 0, {L"Warning: " + line}}, Case{0, 0, true, 0, {L"Warning: " + line}},
                          Case{10, 16, true, 916, {L"ERROR: " + line, L"Aborting...", L""}}})
    {
        console.Clear();
        State().warnings = 0;
        State().abortOnWarningMask = c.mask;
        // Carried out of the lambda by reference, because ExitCodeOf returns just the exit code.
        // When the run is ended the assignment does not happen, so the value is compared only for
        // exit code 0.
        bool applies = false;
        EXPECT_EQ(ExitCodeOf([&] { applies = ReportAuthenticationPackageVersion(c.version); }), c.exitCode);
        if (c.exitCode == 0)
        {
            EXPECT_EQ(applies, c.applies) << c.version;
            EXPECT_EQ(State().warnings, c.applies ? 16u : 0u);
        }
        EXPECT_EQ(console.Lines(), c.lines) << c.version;
    }
}

} // namespace

namespace {

// At namespace scope because the replacement below must be a plain function and cannot capture a
// local list. The test clears it before use.
std::vector<std::wstring> startedCommands;
// Notes the command line, marks it when handles would be inherited, and then fails, so no control
// panel is started on the test machine.
BOOL WINAPI RefusingCreateProcessW(LPCWSTR, LPWSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                                   BOOL inherit, DWORD, LPVOID, LPCWSTR, LPSTARTUPINFOW, LPPROCESS_INFORMATION)
{
    startedCommands.push_back(std::wstring(commandLine) + (inherit ? L" [inherit]" : L""));
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
}

TEST_F(PostInstallationTest, ControlPanelIsStartedMinimisedOnlyWhenItWasOpenAndNeverFails)
{
    testsupport::ImportHook<decltype(&::CreateProcessW)> hook("CreateProcessW", &RefusingCreateProcessW);
    startedCommands.clear();
    State().installDir = L"C:\\Program Files\\Tandrel SSH Server";
    StartControlPanel(false);
    StartControlPanel(true);
    // The folder alone is 283 characters long, 3 for the drive and 280 for the name.
    State().installDir = L"C:\\" + std::wstring(280, L'x'); // the command does not fit its buffer
    StartControlPanel(false);
    // Three calls but two entries: the command that does not fit is dropped before CreateProcessW.
    // The refused starts and the dropped one also leave the console empty.
    EXPECT_EQ(startedCommands, (Lines{L"\"C:\\Program Files\\Tandrel SSH Server\\TssCtrl.exe\"",
                                      L"\"C:\\Program Files\\Tandrel SSH Server\\TssCtrl.exe\" -startMinimized"}));
    EXPECT_TRUE(console.Lines().empty());
}

} // namespace
