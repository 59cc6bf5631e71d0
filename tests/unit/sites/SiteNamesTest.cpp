#include <gtest/gtest.h>

#include "core/SiteInfo.h"
#include "core/SiteNames.h"
#include "tests/unit/sites/InstallerStateScope.h"
#include "core/SiteDirectory.h"

namespace {

struct NameCase
{
    const wchar_t* input;
    const wchar_t* expected;
};

TEST(ServiceNameForSite, DerivesTheServiceNameFromEitherFormOfTheName)
{
    const NameCase cases[] = {
        {L"tandrel ssh server - Lab", L"TnSshServer-Lab"},
        {L"Tandrel SSH Server - Lab_2-x", L"TnSshServer-Lab_2-x"},
        {L"TANDREL SSH SERVER", L"TnSshServer"},
        {L"Tandrel SSH Server", L"TnSshServer"},
        {L"Halvern-Lab", L"Halvern-Lab"},
        {L"Something else", L"Something else"},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(ServiceNameForSite(c.input), c.expected) << c.input;
}

struct SelectCase
{
    const wchar_t* siteName;
    const wchar_t* siteId;
    const wchar_t* serviceName;
    const wchar_t* formerName;
    const wchar_t* productKeyPath;
};

TEST(SelectSite, SetsEveryNameOfTheSite)
{
    const SelectCase cases[] = {
        {L"Tandrel SSH Server - my site!", L"mysite", L"TnSshServer-mysite", L"Halvern-mysite",
         L"SOFTWARE\\Tandrel\\TnSshServer-mysite"},
        {L"Tandrel SSH Server - !!!", L"", L"TnSshServer", L"Halvern", L"SOFTWARE\\Tandrel\\TnSshServer"},
        {L"Tandrel SSH Server", L"", L"TnSshServer", L"Halvern", L"SOFTWARE\\Tandrel\\TnSshServer"},
        {L"tandrel ssh server", L"", L"TnSshServer", L"Halvern", L"SOFTWARE\\Tandrel\\TnSshServer"},
        {L"Tandrel SSH Server - Lab 2", L"Lab2", L"TnSshServer-Lab2", L"Halvern-Lab2",
         L"SOFTWARE\\Tandrel\\TnSshServer-Lab2"},
        {L"Tandrel SSH Server-Lab", L"Lab", L"TnSshServer-Lab", L"Halvern-Lab", L"SOFTWARE\\Tandrel\\TnSshServer-Lab"},
        {L"Lab", L"Lab", L"TnSshServer-Lab", L"Halvern-Lab", L"SOFTWARE\\Tandrel\\TnSshServer-Lab"},
        // Neither separator after the default name: the whole name is the id.
        {L"Tandrel SSH ServerX", L"TandrelSSHServerX", L"TnSshServer-TandrelSSHServerX", L"Halvern-TandrelSSHServerX",
         L"SOFTWARE\\Tandrel\\TnSshServer-TandrelSSHServerX"},
    };
    for (const SelectCase& c : cases)
    {
        SelectSite(c.siteName);
        const SiteInfo& site = SelectedSite();
        EXPECT_EQ(site.SiteId(), c.siteId) << c.siteName;
        EXPECT_EQ(site.ServiceName(), c.serviceName) << c.siteName;
        EXPECT_EQ(site.FormerName(), c.formerName) << c.siteName;
        EXPECT_EQ(site.ProductKeyPath(), c.productKeyPath) << c.siteName;
    }
}

TEST(SelectSite, ASecondSelectionReplacesTheFirst)
{
    SelectSite(L"Tandrel SSH Server - Lab");
    SelectSite(L"Tandrel SSH Server");
    EXPECT_EQ(SelectedSite().ServiceName(), L"TnSshServer");
    EXPECT_EQ(SelectedSite().SiteId(), L"");
}

TEST(NormaliseSiteName, KeepsOnlyThePermittedCharactersOfANamedSite)
{
    const NameCase cases[] = {
        {L"Tandrel SSH Server - my site!", L"Tandrel SSH Server - mysite"},
        {L"tandrel ssh server - Lab", L"Tandrel SSH Server - Lab"},
        {L"Tandrel SSH Server - a-b_c", L"Tandrel SSH Server - a-b_c"},
        {L"Tandrel SSH Server - !!!", L"Tandrel SSH Server"},
        {L"Halvern-Old site", L"Halvern-Oldsite"},
        {L"Halvern-%%", L"Tandrel SSH Server"},
        {L"tandrel ssh server", L"tandrel ssh server"},
        {L"HALVERN", L"HALVERN"},
        {L"Other App", L"Tandrel SSH Server"},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(NormaliseSiteName(c.input), c.expected) << c.input;
}

TEST(SiteNameFromDirectory, NamesTheSiteAfterTheLastComponent)
{
    const NameCase cases[] = {
        {L"C:\\Program Files\\Tandrel SSH Server - Lab\\", L"Tandrel SSH Server - Lab"},
        {L"C:\\Program Files\\Tandrel SSH Server - Lab\\\\", L"Tandrel SSH Server - Lab"},
        {L"D:\\x\\tandrel ssh server - my site!", L"Tandrel SSH Server - my site!"},
        {L"C:\\Old\\Halvern-Lab", L"Tandrel SSH Server - Lab"},
        {L"C:\\Program Files\\Tandrel SSH Server", L"Tandrel SSH Server"},
        {L"C:\\Program Files\\Halvern", L"Tandrel SSH Server"},
        {L"C:\\Tandrel SSH Server - Lab\\sub", L"Tandrel SSH Server"},
        {L"Tandrel SSH Server - Bare", L"Tandrel SSH Server - Bare"},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(SiteNameFromDirectory(c.input), c.expected) << c.input;
}

// The prefixes report "C:\Program Files" in the native view, also to a 32-bit process in a 64-bit prefix.
TEST(DefaultInstallDir, PlacesEverySiteUnderTheCurrentNaming)
{
    const NameCase cases[] = {
        {L"Halvern-Lab", L"C:\\Program Files\\Tandrel SSH Server - Lab"},
        {L"Tandrel SSH Server - Lab", L"C:\\Program Files\\Tandrel SSH Server - Lab"},
        {L"Halvern", L"C:\\Program Files\\Tandrel SSH Server"},
        {L"Tandrel SSH Server", L"C:\\Program Files\\Tandrel SSH Server"},
        {L"Other App", L"C:\\Program Files\\Tandrel SSH Server"},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(DefaultInstallDir(c.input), c.expected) << c.input;
    EXPECT_EQ(ProgramFilesDir(), L"C:\\Program Files");
}

ExistingInstallation Installation(const wchar_t* keyName, const wchar_t* counterpart)
{
    ExistingInstallation installation;
    installation.uninstallKeyName = keyName;
    installation.counterpartName = counterpart;
    return installation;
}

TEST(RegisteredSiteName, PrefersTheKeyNameOfTheInstallationRegisteredForTheDirectory)
{
    InstallerStateScope state;
    state->installDir = L"C:\\Program Files\\Tandrel SSH Server - Lab";
    const ExistingInstallations formerLab = {Installation(L"Tandrel SSH Server", L"Halvern"),
                                             Installation(L"Halvern-Lab", L"Tandrel SSH Server - Lab")};
    EXPECT_EQ(RegisteredSiteName(formerLab), L"Halvern-Lab");
    EXPECT_EQ(RegisteredSiteName({}), L"Tandrel SSH Server - Lab");

    state->installDir = L"C:\\Program Files\\tandrel ssh server - lab\\";
    const ExistingInstallations currentLab = {Installation(L"Tandrel SSH Server - Lab", L"Halvern-Lab")};
    EXPECT_EQ(RegisteredSiteName(currentLab), L"Tandrel SSH Server - Lab");

    state->installDir = L"C:\\Program Files\\Tandrel SSH Server - Other";
    EXPECT_EQ(RegisteredSiteName(formerLab), L"Tandrel SSH Server - Other");
}

TEST(FindExistingInstallation, MatchesKeyOrCounterpartNameIgnoringCase)
{
    const ExistingInstallations list = {Installation(L"Halvern-Lab", L"Tandrel SSH Server - Lab"),
                                        Installation(L"Tandrel SSH Server - Lab", L"Halvern-Lab")};
    auto found = FindExistingInstallation(list, L"TANDREL SSH SERVER - LAB");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->uninstallKeyName, L"Halvern-Lab");
    found = FindExistingInstallation(list, L"halvern-lab");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->uninstallKeyName, L"Halvern-Lab");
    EXPECT_FALSE(FindExistingInstallation(list, L"Tandrel SSH Server - La"));
    EXPECT_FALSE(FindExistingInstallation(list, L"Tandrel SSH Server"));
}

TEST(InstallerRunValueName, AppendsInstaller)
{
    EXPECT_EQ(InstallerRunValueName(L"Tandrel SSH Server - Lab"), L"Tandrel SSH Server - Lab Installer");
    EXPECT_EQ(InstallerRunValueName(L"Halvern-Lab"), L"Halvern-Lab Installer");
}

} // namespace
