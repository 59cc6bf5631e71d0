// Removing the existing installation: which uninstaller runs with which switches, and what each result
// does to the run. The uninstall entries are served from a scratch key of HKCU.
#include <gtest/gtest.h>

#include <windows.h>

#include <regex>

#include "winsys/DeleteOnReboot.h"
#include "core/SilentExit.h"
#include "upgrade/UninstallExisting.h"
#include "testsupport/ConsoleCapture.h"
#include "tests/fixtures/lzmaenc/TestContainer.h"
#include "tests/unit/sites/RegistryRedirect.h"
#include "UpgradeTestSupport.h"

namespace {

const std::wstring Scratch = L"Software\\TnTest\\upgrade\\UninstallExisting";
const std::wstring UninstallRoot = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// An empty version leaves the Version value out altogether, so the "no version" rows meet an entry
// without that value. UninstallParam is written each time, yet its text shows up in none of the
// command lines the tests expect. ASSERT_EQ leaves through a plain return, which compiles only
// because this function returns void.
void WriteEntry(const std::wstring& key, const std::wstring& version, const std::wstring& uninstallString)
{
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (Scratch + L"\\" + key).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &handle, nullptr),
              0);
    const auto set = [&](const wchar_t* name, const std::wstring& value) {
        // RegSetValueExW counts bytes, not characters, and a REG_SZ size includes the terminating
        // null: "6.31" is stored as (4 + 1) * 2 = 10 bytes.
        RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       DWORD((value.size() + 1) * sizeof(wchar_t)));
    };
    if (!version.empty())
        set(L"Version", version);
    set(L"UninstallString", uninstallString);
    set(L"UninstallParam", L"-delRegKey=x");
    RegCloseKey(handle);
}

// The stand-in uninstaller packed as the package's uninst.exe.
const std::vector<BYTE>& PackageWithFakeUninstaller()
{
    // Built on the first call and kept for the whole process, so the uninstaller is read and
    // compressed once however many cases ask for it.
    static const std::vector<BYTE> stream = [] {
        const std::vector<BYTE> exe = ReadFileBytes(FakeUninstallerPath());
        return CompressAlone(
            TestContainer().Entry("uninst.exe", std::string(exe.begin(), exe.end()), 1).Entry("x", "y").Raw());
    }();
    return stream;
}

struct UninstallRun
{
    DWORD exitCode = 0; // 0: returned
    std::vector<std::wstring> lines;
    std::vector<std::wstring> commandLines;
    std::vector<DWORD> sleeps;
};

TN_SEAM_CALL UninstallRun UninstallWith(const std::wstring& mode, const std::wstring& key, const std::wstring& site)
{
    UninstallRun run;
    FakeUninstaller fake(mode);
    SleepSeam sleep;
    PackageResource package(PackageWithFakeUninstaller());
    {
        testsupport::ConsoleCapture console;
        try
        {
            UninstallExisting(key, site);
        }
        catch (const SilentExit& e)
        {
            run.exitCode = e.exitCode;
        }
        // Read after the catch, so that the text printed before a SilentExit is collected as well
        // as that of a normal return.
        run.lines = console.Lines();
    }
    // The log lies in a temporary folder owned by fake, so it has to be read before this function
    // returns.
    run.commandLines = fake.CommandLines();
    run.sleeps = sleep.Calls();
    return run;
}

// Members are built in this order and destroyed in reverse: temp comes before the two variables
// that hold its path, and they are restored before it goes. The state is reset while the fixture
// is constructed, before SetUp, so the installDir set there survives until the test runs.
class UninstallExistingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Also cleared up front, because a run that broke off before TearDown would leave its
        // entries in the real HKCU.
        DeleteUserKeyTree(Scratch);
        InstallerState().installDir = L"C:\\Sites\\" + Site;
    }
    void TearDown() override { DeleteUserKeyTree(Scratch); }

    const std::wstring Site = L"Tandrel SSH Server - Unit";
    RegistryRedirect redirect{UninstallRoot, Scratch};
    StateScope state;
    testsupport::TempDir temp;
    ScopedVariable tmp{L"TMP", temp.Path()};
    ScopedVariable tempVariable{L"TEMP", temp.Path()};
};

// Everything after the handle values of one logged command line.
std::wstring SwitchesAfterHandles(const std::wstring& commandLine)
{
    std::wsmatch match;
    static const std::wregex form(LR"(^(.*) -unat -result=[0-9A-F]+ -done=[0-9A-F]+(.*)$)");
    // Keeps what stands on both sides of the handles, whose values differ from run to run, and
    // marks their place with a bar. `"u.exe" -own -unat -result=1A4 -done=1B0 -reinstall` becomes
    // `"u.exe" -own | -reinstall`. A line of another form comes back whole behind a question mark,
    // so the comparison fails and shows it.
    return std::regex_match(commandLine, match, form) ? match[1].str() + L" |" + match[2].str() : L"?" + commandLine;
}

TEST_F(UninstallExistingTest, NothingToRemoveWithoutUninstallStringOrParam)
{
    testsupport::ConsoleCapture console;
    // SetUp has just emptied the scratch key, so neither value can be found; the call must return
    // without printing.
    UninstallExisting(Site, Site);
    EXPECT_TRUE(console.Lines().empty());
}

struct ChoiceCase
{
    const char* what;
    std::wstring key;
    std::wstring version;
    std::wstring renameExistingDir;
    bool ownUninstaller; // the entry's own UninstallString, else the unpacked copy with the key name
    bool reinstall;
};

TEST_F(UninstallExistingTest, ChoosesTheUninstallerAndTheReinstallSwitches)
{
    const std::wstring other = L"Halvern-Unit";
    // The entry's own uninstaller runs when its version is not below 6.31 as text: "6.40" passes,
    // while "10.0" fails because '1' sorts before '6'. The reinstall switches follow other rules.
    // Under the same name they are given even for 5.26 or no version; under another name 5.27 gets
    // them, but 5.26 and an empty version do not. A renameExistingDir that differs from installDir
    // by more than letter case drops them.
    const ChoiceCase cases[] = {
        {"same version, same name", Site, L"6.31", L"", true, true},
        {"newer version", Site, L"6.40", L"", true, true},
        {"older version", Site, L"6.30", L"", false, true},
        {"10.0 is smaller as text", Site, L"10.0", L"", false, true},
        {"no version", Site, L"", L"", false, true},
        {"5.26 under another name", other, L"5.26", L"", false, false},
        {"5.27 under another name", other, L"5.27", L"", false, true},
        {"no version under another name", other, L"", L"", false, false},
        {"5.26 under the same name", Site, L"5.26", L"", false, true},
        {"directory moved elsewhere", Site, L"6.31", L"C:\\Old\\" + Site, true, false},
        {"directory named again in other case", Site, L"6.31", L"c:\\sites\\TANDREL SSH Server - Unit", true, true},
    };
    for (const ChoiceCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Without this, a Version value written by an earlier row would still be there for the "no
        // version" rows, since WriteEntry does not remove it.
        DeleteUserKeyTree(Scratch);
        WriteEntry(c.key, c.version, FakeUninstaller::Quoted() + L" -own");
        // StateScope resets the state once per test, not per row, so each row has to set this
        // field, also to empty.
        InstallerState().renameExistingDir = c.renameExistingDir;
        const UninstallRun run = UninstallWith(L"exit:0", c.key, Site);
        EXPECT_EQ(run.exitCode, 0u);
        // An empty version still leaves its separating space, so those rows expect two spaces
        // before "installation".
        EXPECT_EQ(run.lines,
                  (std::vector<std::wstring>{
                      L"Uninstalling the existing " + c.key + L" " + c.version + L" installation", L"", L""}));
        // One pause of 3000 ms follows a successful uninstall; SleepSeam records it and the test
        // does not wait.
        EXPECT_EQ(run.sleeps, std::vector<DWORD>{3000});
        ASSERT_EQ(run.commandLines.size(), 1u);
        const std::wstring tail = c.reinstall ? L" -reinstall -skipUnregSvc" : L"";
        if (c.ownUninstaller)
        {
            EXPECT_EQ(SwitchesAfterHandles(run.commandLines[0]), FakeUninstaller::Quoted() + L" -own |" + tail);
        }
        else
        {
            // The raw string needs the delimiter re because the pattern itself contains a
            // parenthesis followed by a quote. The key goes into the pattern unescaped, so a new
            // row's key must be free of characters special to a regex. The eight hexadecimal
            // digits of the folder name may vary.
            const std::wregex copy(LR"re(^"(.+\\Tandrel-[0-9A-F]{8}\\uninst\.exe)" ")re" + c.key + L"\" \\|" + tail +
                                   L"$");
            std::wsmatch match;
            const std::wstring switches = SwitchesAfterHandles(run.commandLines[0]);
            // Fatal on purpose: match[1], the path of the unpacked copy without its quotes, is
            // used below and exists only after a match.
            ASSERT_TRUE(std::regex_match(switches, match, copy)) << switches;
            Ravix::CancelDeleteOnReboot(match[1].str());
        }
    }
}

struct ResultCase
{
    const char* what;
    std::wstring mode;
    bool force;
    DWORD exitCode;
    std::vector<std::wstring> linesAfterRun; // after "Uninstalling ..." and the empty line before the run
};

TEST_F(UninstallExistingTest, ResultsDecideWhetherTheRunGoesOn)
{
    const std::wstring restart =
        L"ERROR: Windows restart is required before " + Site + L" reinstallation can be completed";
    const std::wstring rerun = L"Please re-run Tandrel SSH Server installer after Windows is restarted";
    // The mode's number is hexadecimal, with or without 0x. Bits 2 and 4 ask for a restart, higher
    // bits report a failure. A failure is judged first: 0x20004 unforced ends with 107 and never
    // mentions the restart. Forced, it becomes a warning, and the remaining bit 4 still ends the
    // run with 300. A result that never arrives also ends with 107.
    const ResultCase cases[] = {
        {"success", L"exit:0", false, 0, {L""}},
        {"failure delivered later",
         L"late:20004",
         false,
         107,
         {L"", L"ERROR: Uninstaller failed with error code 0x20004: Exception caught",
          L"Note: use -force flag to override such failures", L"Aborting...", L""}},
        {"failure delivered later, forced: the restart bit still counts",
         L"late:20004",
         true,
         300,
         {L"", L"Warning: Uninstaller failed with error code 0x20004: Exception caught", restart, rerun, L"Aborting...",
          L""}},
        {"restart alone", L"exit:4", false, 300, {L"", restart, rerun, L"Aborting...", L""}},
        {"restart bit 2", L"exit:2", false, 300, {L"", restart, rerun, L"Aborting...", L""}},
        {"failure without restart bits, forced",
         L"exit:0x40000",
         true,
         0,
         {L"", L"Warning: Uninstaller failed with error code 0x40000: Usage error"}},
        {"the uninstaller's copy ends without its result",
         L"vanish",
         false,
         107,
         {L"ERROR: The uninstaller ended without reporting its result",
          L"Note: use -force flag to override such failures", L"Aborting...", L""}},
    };
    for (const ResultCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        DeleteUserKeyTree(Scratch);
        WriteEntry(Site, L"6.31", FakeUninstaller::Quoted());
        InstallerState().force = c.force;
        // The counter would otherwise carry over from one forced row to the next, and the check
        // below expects exactly one.
        InstallerState().warnings = 0;
        const UninstallRun run = UninstallWith(c.mode, Site, Site);
        EXPECT_EQ(run.exitCode, c.exitCode);
        std::vector<std::wstring> expected{L"Uninstalling the existing " + Site + L" 6.31 installation", L""};
        expected.insert(expected.end(), c.linesAfterRun.begin(), c.linesAfterRun.end());
        EXPECT_EQ(run.lines, expected);
        // Holds because both forced rows carry a failure, which counts as one warning; a forced
        // row with a clean result would need another expectation. Unforced errors are not counted.
        EXPECT_EQ(InstallerState().warnings, c.force ? 1u : 0u);
        // The pause belongs to runs that go on; one that aborts must not wait first.
        EXPECT_EQ(run.sleeps, c.exitCode == 0 ? std::vector<DWORD>{3000} : std::vector<DWORD>{});
    }
}

TEST_F(UninstallExistingTest, AnUninstallerThatCannotStartIsALaunchFailure)
{
    WriteEntry(Site, L"6.31", L"\"C:\\TnNoSuchDir\\uninst.exe\"");
    const UninstallRun run = UninstallWith(L"exit:0", Site, Site);
    EXPECT_EQ(run.exitCode, 107u);
    ASSERT_EQ(run.lines.size(), 6u);
    // rfind with position 0 tests only the beginning, which leaves the Windows error number and
    // what follows it open.
    EXPECT_EQ(run.lines[2].rfind(L"ERROR: Launching uninstaller failed: CreateProcessW() failed: Windows error ", 0),
              0u)
        << run.lines[2];
    EXPECT_EQ(std::vector<std::wstring>(run.lines.begin() + 3, run.lines.end()),
              (std::vector<std::wstring>{L"Note: use -force flag to override such failures", L"Aborting...", L""}));
}

} // namespace
