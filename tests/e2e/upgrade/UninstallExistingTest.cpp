// The installer removing the existing installation of the target site through an uninstaller: the
// entry's own for 6.31 and newer, the package's copy for older versions; the uninstaller's results.
#include <gtest/gtest.h>

#include <regex>

#include "UpgradeSupport.h"

namespace {

const std::wstring Prefix = L"Tandrel SSH Server - ";

std::wstring SiteDir(const std::wstring& id)
{
    return L"C:\\TnUp\\" + Prefix + id;
}

struct ResultCase
{
    const char* what;
    std::wstring id;
    std::wstring mode;
    std::wstring uninstallString; // empty: the stand-in uninstaller
    std::wstring extraArguments;
    DWORD exitCode;
    Lines tail; // the lines after the empty line that follows the uninstaller run
};

TEST(UninstallExisting, ResultsOfTheEntrysOwnUninstaller)
{
    const auto restart = [](const std::wstring& id) {
        return L"ERROR: Windows restart is required before " + Prefix + id + L" reinstallation can be completed";
    };
    const std::wstring rerun = L"Please re-run Tandrel SSH Server installer after Windows is restarted";
    // The result 0x20004 is 0x20000 plus the restart bit 0x4. Without -force the failure ends the
    // run with 107 and the restart is not mentioned. With -force the failure becomes a warning,
    // the remaining bit 0x4 is acted on, and the run ends with 300, just as for a plain 4.
    const ResultCase cases[] = {
        {"failure delivered through the mapping after the event",
         L"Late",
         L"late:20004",
         L"",
         L"",
         107,
         {L"ERROR: Uninstaller failed with error code 0x20004: Exception caught",
          L"Note: use -force flag to override such failures", L"Aborting...", L""}},
        {"the same with -force: the restart bit is handled",
         L"LateForced",
         L"late:20004",
         L"",
         L" -force",
         300,
         {L"Warning: Uninstaller failed with error code 0x20004: Exception caught", restart(L"LateForced"), rerun,
          L"Aborting...", L""}},
        {"result 4 alone", L"Four", L"exit:4", L"", L"", 300, {restart(L"Four"), rerun, L"Aborting...", L""}},
    };
    for (const ResultCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::wstring site = Prefix + c.id;
        CreateDirectories(SiteDir(c.id));
        WriteEntry({site, L"6.31", SiteDir(c.id), c.uninstallString.empty() ? FakeUninstaller() : c.uninstallString});
        const InstallerRun run = RunInstaller(L"-site=" + c.id + L" -acceptEULA" + c.extraArguments, {{}, c.mode, {}});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.Text();
        // The uninstall line and two empty lines are common to the rows; the row's own tail is
        // appended to them.
        Lines expected{L"Uninstalling the existing " + site + L" 6.31 installation", L"", L""};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(run.From(L"Uninstalling the existing "), expected) << run.Text();
        // Even a run that asks to be repeated after the restart must leave no Run value of this
        // name behind.
        EXPECT_EQ(RunValue(site + L" Installer"), L"(absent)");
        ASSERT_EQ(run.commandLines.size(), 1u);
        // Both numbers must be hexadecimal in capitals, without leading zeros and not zero: 1A4
        // matches, 01A4 and 0 do not. The two reinstall switches have to come last, and no key
        // name is passed here.
        EXPECT_TRUE(std::regex_match(
            run.commandLines[0],
            std::wregex(
                LR"re(^".*tn-fake-uninst\.exe" -unat -result=[1-9A-F][0-9A-F]* -done=[1-9A-F][0-9A-F]* -reinstall -skipUnregSvc$)re")))
            << run.commandLines[0];
        DeleteEntry(site);
    }
}

// Version 6.40 is new enough for the entry's own uninstaller, so the installer tries the
// registered command, which names a program in a folder that does not exist. It has to stop there
// and not fall back to the package's copy.
TEST(UninstallExisting, AnUninstallerThatCannotBeStartedStopsTheRunWith107)
{
    const std::wstring site = Prefix + L"Missing";
    CreateDirectories(SiteDir(L"Missing"));
    WriteEntry({site, L"6.40", SiteDir(L"Missing"), L"\"C:\\TnNoSuchDir\\uninst.exe\""});
    const InstallerRun run = RunInstaller(L"-site=Missing -acceptEULA");
    EXPECT_EQ(run.exitCode, 107u) << run.Text();
    const Lines lines = run.From(L"Uninstalling the existing ");
    ASSERT_EQ(lines.size(), 6u) << run.Text();
    EXPECT_EQ(lines[0], L"Uninstalling the existing " + site + L" 6.40 installation");
    // Searching from position 0 backwards can only match at the start, so this is a test for the
    // beginning of the line; the message after the error number is left to Windows.
    EXPECT_EQ(lines[2].rfind(L"ERROR: Launching uninstaller failed: CreateProcessW() failed: Windows error 2", 0), 0u)
        << lines[2];
    EXPECT_EQ(Lines(lines.begin() + 3, lines.end()),
              (Lines{L"Note: use -force flag to override such failures", L"Aborting...", L""}));
    DeleteEntry(site);
}

// The uninstaller hands on to a copy of itself that ends without reporting: an unattended run stops with 107
// at once instead of waiting for ever.
TEST(UninstallExisting, AnUninstallerWhoseCopyEndsWithoutItsResultStopsTheRunWith107)
{
    const std::wstring site = Prefix + L"Vanish";
    CreateDirectories(SiteDir(L"Vanish"));
    WriteEntry({site, L"6.31", SiteDir(L"Vanish"), FakeUninstaller()});
    const InstallerRun run = RunInstaller(L"-site=Vanish -acceptEULA", {{}, L"vanish", {}});
    EXPECT_EQ(run.exitCode, 107u) << run.Text();
    // The whole remaining output is compared, so this also shows that no installation step follows
    // the error.
    EXPECT_EQ(run.From(L"Uninstalling the existing "),
              (Lines{L"Uninstalling the existing " + site + L" 6.31 installation", L"",
                     L"ERROR: The uninstaller ended without reporting its result",
                     L"Note: use -force flag to override such failures", L"Aborting...", L""}))
        << run.Text();
    DeleteEntry(site);
}

// The registered command has an argument of its own after the program, so the test covers two
// things: that a result of 0 lets the installation continue, and that the installer adds its
// switches behind what the entry already says.
TEST(UninstallExisting, SuccessLetsTheInstallationGoOn)
{
    const std::wstring site = Prefix + L"Zero";
    CreateDirectories(SiteDir(L"Zero"));
    WriteEntry({site, L"6.31", SiteDir(L"Zero"), FakeUninstaller() + L" \"" + site + L"\""});
    const InstallerRun run = RunInstaller(L"-site=Zero -acceptEULA", {{}, L"exit:0", {}});
    const Lines lines = run.From(L"Uninstalling the existing ");
    ASSERT_GE(lines.size(), 4u) << run.Text();
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 3),
              (Lines{L"Uninstalling the existing " + site + L" 6.31 installation", L"", L""}));
    // The installation itself follows.
    EXPECT_NE(run.Text().find(L"Installing file '" + SiteDir(L"Zero") + L"\\"), std::wstring::npos) << run.Text();
    // The final code depends on the rest of the installation. The test rules out just the two
    // codes with which the uninstall step ends a run.
    EXPECT_NE(run.exitCode, 107u);
    EXPECT_NE(run.exitCode, 300u);
    ASSERT_EQ(run.commandLines.size(), 1u);
    // The match has to start exactly where the program part ends, so the entry's argument comes
    // directly after the program and -unat directly after that argument.
    EXPECT_EQ(run.commandLines[0].find(L" \"" + site + L"\" -unat -result="), FakeUninstaller().size())
        << run.commandLines[0];
    DeleteEntry(site);
}

// One older installation, the site id that has to lead to it, and the form of the command line
// expected for the unpacked uninstaller.
struct CopyCase
{
    const char* what;
    // The key name and the site id are separate because of the former naming: Halvern-Old526 has
    // to be found for -site=Old526.
    std::wstring keyName;
    std::wstring siteId;
    std::wstring version;
    // Whether -reinstall -skipUnregSvc is expected; the rows place the boundary between 5.26,
    // which goes without them, and 5.27.
    bool reinstallSwitches;
    std::wstring temp; // the temporary folder of the run; empty: the user's
};

// A temporary folder in which someone made, beforehand, a folder of every "Tandrel-" name of four
// hexadecimal digits (prefix-setup.sh).
std::wstring CrowdedTemp()
{
    const std::wstring temp = L"C:\\TnCrowdedTemp";
    // Three names stand as a sample for the 65536 possible ones. EXPECT is used because a fatal
    // assertion cannot be used in a function that returns a value.
    for (const wchar_t* name : {L"\\Tandrel-0000", L"\\Tandrel-7FFF", L"\\Tandrel-FFFE"})
        EXPECT_NE(GetFileAttributesW((temp + name).c_str()), INVALID_FILE_ATTRIBUTES)
            << "prefix-setup.sh made " << name;
    return temp;
}

// Older installations are removed by the package's uninstaller (here the stand-in), unpacked into a new
// protected folder of the temporary folder and run with the key name.
TEST(UninstallExisting, OlderVersionsRunTheUnpackedCopyWithTheKeyName)
{
    // Versions are compared as text: "10.0" sorts before "6.31" because 1 comes before 6, so it
    // takes the path for older versions although the number is larger. "6.30" is the last version
    // below the boundary.
    const CopyCase cases[] = {
        {"6.30", Prefix + L"V630", L"V630", L"6.30", true, {}},
        {"10.0 is smaller as text", Prefix + L"V10", L"V10", L"10.0", true, {}},
        {"no version", Prefix + L"NoVersion", L"NoVersion", L"", true, {}},
        {"5.26 under the former name", L"Halvern-Old526", L"Old526", L"5.26", false, {}},
        {"5.27 under the former name", L"Halvern-Old527", L"Old527", L"5.27", true, {}},
        {"every four-digit folder name taken", Prefix + L"Crowded", L"Crowded", L"6.30", true, CrowdedTemp()},
    };
    for (const CopyCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::wstring dir = L"C:\\TnUp\\" + c.keyName;
        CreateDirectories(dir);
        // The test puts no uninst.exe at this path, so the run can only succeed in starting an
        // uninstaller by unpacking one.
        WriteEntry({c.keyName, c.version, dir, L"\"" + dir + L"\\uninst.exe\""});
        // Result 4 asks for a restart, so each run ends with 300 right after the uninstaller and
        // no installation follows.
        RunOptions options{FakeUninstallerInstaller(), L"exit:4", {}};
        // Windows looks at TMP before TEMP when it chooses the temporary folder; setting both
        // leaves no way back to the user's own.
        if (!c.temp.empty())
            options.environment = {{L"TMP", c.temp}, {L"TEMP", c.temp}};
        const InstallerRun run = RunInstaller(L"-site=" + c.siteId + L" -acceptEULA", options);
        EXPECT_EQ(run.exitCode, 300u) << run.Text();
        const Lines lines = run.From(L"Uninstalling the existing ");
        ASSERT_FALSE(lines.empty()) << run.Text();
        EXPECT_EQ(lines[0], L"Uninstalling the existing " + c.keyName + L" " + c.version + L" installation");
        ASSERT_EQ(run.commandLines.size(), 1u) << run.Text();
        std::wsmatch match;
        // The groups are the path of the unpacked program, the key name passed to it, and whatever
        // follows the two numbers. The folder name needs eight digits, which is why taken
        // four-digit names do not get in the way.
        const std::wregex form(
            LR"re(^"(.+\\Tandrel-[0-9A-F]{8}\\uninst\.exe)" "([^"]+)" -unat -result=[0-9A-F]+ -done=[0-9A-F]+(.*)$)re");
        ASSERT_TRUE(std::regex_match(run.commandLines[0], match, form)) << run.commandLines[0];
        if (!c.temp.empty())
        {
            EXPECT_EQ(match[1].str().rfind(c.temp + L"\\Tandrel-", 0), 0u) << match[1].str();
        }
        EXPECT_EQ(match[2].str(), c.keyName);
        EXPECT_EQ(match[3].str(), c.reinstallSwitches ? L" -reinstall -skipUnregSvc" : L"");
        // The copy is deleted at the next restart; its folder stays.
        const std::vector<std::wstring> pending = testsupport::PendingFileRenameOperations();
        bool scheduled = false;
        // The value is a flat list of pairs, source then destination, and an empty destination
        // means deletion. Stepping by two keeps the index on the sources, and i + 1 stays inside
        // the list even if its length is odd.
        for (size_t i = 0; i + 1 < pending.size(); i += 2)
            scheduled |=
                _wcsicmp(pending[i].c_str(), (L"\\??\\" + match[1].str()).c_str()) == 0 && pending[i + 1].empty();
        EXPECT_TRUE(scheduled);
        DeleteEntry(c.keyName);
    }
}

TEST(UninstallExisting, ATemporaryFolderThatCannotBeMadeStopsTheRunWith107)
{
    const std::wstring site = Prefix + L"NoTemp";
    CreateDirectories(SiteDir(L"NoTemp"));
    WriteEntry({site, L"6.0", SiteDir(L"NoTemp"), L"\"" + SiteDir(L"NoTemp") + L"\\uninst.exe\""});
    const InstallerRun run = RunInstaller(
        L"-site=NoTemp -acceptEULA",
        {FakeUninstallerInstaller(), L"exit:0", {{L"TMP", L"C:\\TnNoSuchTemp"}, {L"TEMP", L"C:\\TnNoSuchTemp"}}});
    EXPECT_EQ(run.exitCode, 107u) << run.Text();
    const Lines lines = run.From(L"Uninstalling the existing ");
    ASSERT_EQ(lines.size(), 5u) << run.Text();
    EXPECT_TRUE(std::regex_match(
        lines[1],
        std::wregex(
            LR"re(^ERROR: Launching uninstaller failed: Creating temporary directory 'C:\\TnNoSuchTemp\\Tandrel-[0-9A-F]{8}' failed: CreateDirectory\(\) failed: Windows error 3: .*$)re")))
        << lines[1];
    // No recorded command line means that no uninstaller was started, neither the copy nor the one
    // named in the entry.
    EXPECT_TRUE(run.commandLines.empty());
    DeleteEntry(site);
}

} // namespace
