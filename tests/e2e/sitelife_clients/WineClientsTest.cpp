// An installed site as Wine's own administration programs see it: they read the uninstall entry and the
// service manager independently of the product's code.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <fstream>
#include <string>

#include "testsupport/MachineRead.h"
#include "testsupport/TestEnv.h"
#include "tests/e2e/sitelife/SiteMachine.h"

using namespace sitelife;

namespace {

// Both the list test and the DisplayName check compare this text whole. It holds the version
// number, which the DisplayVersion line further down repeats, so the two change together.
const std::wstring LabDisplayName = L"Tandrel SSH Server - Lab 6.31 (remove only)";

// The loop that walks these names builds a REG_SZ line for each one, so a value of another
// registry type, such as the DWORD EstimatedSize, cannot be added here.
const wchar_t* const EntryValues[] = {L"DisplayName", L"DisplayIcon", L"UninstallString", L"UninstallParam",
                                      L"InstallDir",  L"ProductName", L"Version"};

class WineClients : public ::testing::Test
{
protected:
    // Runs once before the first test, and the tests below only read what it installed, so they
    // can run in any order. None of them may remove or change the site.
    static void SetUpTestSuite()
    {
        const ProcessResult install = InstallSite(L"-site=Lab");
        ASSERT_EQ(install.exitCode, RestartRecommended) << Printable(install);
    }
};

} // namespace

TEST_F(WineClients, UninstallerListsTheSiteWithItsDisplayName)
{
    const ProcessResult list = RunProgram(L"uninstaller.exe --list");
    EXPECT_EQ(list.exitCode, 0u) << Printable(list);
    // One line per program: "<key>|||<display name>".
    EXPECT_TRUE(HasLine(list, LabSite + L"|||" + LabDisplayName)) << Printable(list);
}

TEST_F(WineClients, ScShowsTheSiteService)
{
    // The service is expected to be registered under its own process type but not running. A
    // change that starts it during this installation breaks the STOPPED check.
    const ProcessResult query = RunProgram(L"sc.exe query " + ServiceNameOf(LabSite));
    EXPECT_EQ(query.exitCode, 0u) << Printable(query);
    EXPECT_TRUE(HasLine(query, L"SERVICE_NAME: TnSshServer-Lab")) << Printable(query);
    EXPECT_NE(query.output.find("WIN32_OWN_PROCESS"), std::string::npos) << Printable(query);
    EXPECT_NE(query.output.find("STOPPED"), std::string::npos) << Printable(query);
}

TEST_F(WineClients, RegShowsTheUninstallEntryValues)
{
    // The query uses the short root HKLM, while reg.exe prints the key with the full root name,
    // which is why the expected header line is built separately.
    const std::wstring key = L"HKLM\\" + UninstallKeyPath(LabSite);
    const ProcessResult query = RunProgram(L"reg.exe query " + testsupport::QuoteArgument(key));
    EXPECT_EQ(query.exitCode, 0u) << Printable(query);
    EXPECT_TRUE(HasLine(query, L"HKEY_LOCAL_MACHINE\\" + UninstallKeyPath(LabSite))) << Printable(query);
    for (const wchar_t* name : EntryValues)
    {
        // The value is read through the test's own helper and then looked for in the output of
        // reg.exe, so two readers must agree. The assertion has to come before the dereference of
        // the optional.
        const std::optional<std::wstring> value = UninstallValue(LabSite, name);
        ASSERT_TRUE(value.has_value()) << "missing value";
        // reg.exe sets off name, type and data with four spaces each, and the line has to match
        // exactly.
        EXPECT_TRUE(HasLine(query, L"    " + std::wstring(name) + L"    REG_SZ    " + *value)) << Printable(query);
    }
    // The loop only proves that both readers see the same value; this pins what the display name
    // has to be.
    EXPECT_EQ(UninstallValue(LabSite, L"DisplayName"), std::optional<std::wstring>(LabDisplayName));
    // "VersionInfo" is written only when there is version information; there is none.
    EXPECT_EQ(query.output.find("VersionInfo"), std::string::npos) << Printable(query);
}

// What the installed-programs list and package managers read: version, publisher (the manifest's), no
// modify or repair, the size, the date and the quiet uninstallation.
TEST_F(WineClients, RegShowsTheEntrysVersionPublisherSizeDateAndQuietUninstallation)
{
    const std::wstring key = L"HKLM\\" + UninstallKeyPath(LabSite);
    const ProcessResult query = RunProgram(L"reg.exe query " + testsupport::QuoteArgument(key));
    ASSERT_EQ(query.exitCode, 0u) << Printable(query);

    std::ifstream manifest(
        (testsupport::TestEnv::SourceDir() + L"\\docs\\deploy\\winget\\Tandrel.SshServer.locale.en-US.yaml").c_str());
    std::string line, publisher;
    // A prefix test: 11 is the length of "Publisher: " with its space. If the manifest cannot be
    // opened the loop does not run, and the empty publisher stops the test below.
    while (std::getline(manifest, line))
        if (line.rfind("Publisher: ", 0) == 0)
            publisher = line.substr(11);
    ASSERT_FALSE(publisher.empty()) << "no Publisher in the manifest";
    const std::wstring installDir = UninstallValue(LabSite, L"InstallDir").value_or(L"");
    SYSTEMTIME today{};
    GetLocalTime(&today);
    wchar_t date[16];
    // Zero padding keeps the date at eight digits: month 2 and day 3 end it in 0203.
    swprintf(date, 16, L"%04u%02u%02u", today.wYear, today.wMonth, today.wDay);
    // The package's files: more than a megabyte, less than a hundred.
    const DWORD sizeKb = testsupport::MachineNumber(UninstallKeyPath(LabSite), L"EstimatedSize");
    // The publisher is widened byte by byte, which is exact for ASCII text. reg.exe shows DWORD
    // values in hexadecimal, hence 0x1. In the quiet command the program and the site name are
    // quoted separately.
    const std::wstring lines[] = {
        L"    DisplayVersion    REG_SZ    6.31",
        L"    Publisher    REG_SZ    " + std::wstring(publisher.begin(), publisher.end()),
        L"    NoModify    REG_DWORD    0x1",
        L"    NoRepair    REG_DWORD    0x1",
        L"    InstallDate    REG_SZ    " + std::wstring(date),
        L"    QuietUninstallString    REG_SZ    \"" + installDir + L"\\uninst.exe\" \"" + LabSite + L"\" -unat",
    };
    for (const std::wstring& expected : lines)
        EXPECT_TRUE(HasLine(query, expected)) << Printable(query);
    // The size varies with the package, so only the start of its line is matched here; the number
    // itself comes from the registry and is held between bounds.
    EXPECT_NE(query.output.find("    EstimatedSize    REG_DWORD    0x"), std::string::npos) << Printable(query);
    EXPECT_GT(sizeKb, 1024u);
    EXPECT_LT(sizeKb, 100u * 1024u);
}
