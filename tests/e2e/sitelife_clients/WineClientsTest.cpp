// An installed site as Wine's own administration programs see it: they read the uninstall entry and the
// service manager independently of the product's code.
#include <gtest/gtest.h>

#include <windows.h>

#include "tests/e2e/sitelife/SiteMachine.h"

using namespace sitelife;

namespace {

const std::wstring LabDisplayName = L"Tandrel SSH Server - Lab 6.31 (remove only)";

const wchar_t* const EntryValues[] = {L"DisplayName", L"DisplayIcon", L"UninstallString", L"UninstallParam",
                                      L"InstallDir",  L"ProductName", L"Version"};

class WineClients : public ::testing::Test
{
protected:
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
    const ProcessResult query = RunProgram(L"sc.exe query " + ServiceNameOf(LabSite));
    EXPECT_EQ(query.exitCode, 0u) << Printable(query);
    EXPECT_TRUE(HasLine(query, L"SERVICE_NAME: TnSshServer-Lab")) << Printable(query);
    EXPECT_NE(query.output.find("WIN32_OWN_PROCESS"), std::string::npos) << Printable(query);
    EXPECT_NE(query.output.find("STOPPED"), std::string::npos) << Printable(query);
}

TEST_F(WineClients, RegShowsTheUninstallEntryValues)
{
    const std::wstring key = L"HKLM\\" + UninstallKeyPath(LabSite);
    const ProcessResult query = RunProgram(L"reg.exe query " + testsupport::QuoteArgument(key));
    EXPECT_EQ(query.exitCode, 0u) << Printable(query);
    EXPECT_TRUE(HasLine(query, L"HKEY_LOCAL_MACHINE\\" + UninstallKeyPath(LabSite))) << Printable(query);
    for (const wchar_t* name : EntryValues)
    {
        const std::optional<std::wstring> value = UninstallValue(LabSite, name);
        ASSERT_TRUE(value.has_value()) << "missing value";
        EXPECT_TRUE(HasLine(query, L"    " + std::wstring(name) + L"    REG_SZ    " + *value)) << Printable(query);
    }
    EXPECT_EQ(UninstallValue(LabSite, L"DisplayName"), std::optional<std::wstring>(LabDisplayName));
    // "VersionInfo" is written only when there is version information; there is none.
    EXPECT_EQ(query.output.find("VersionInfo"), std::string::npos) << Printable(query);
}
