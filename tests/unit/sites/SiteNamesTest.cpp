/*
 * Runs tables of site names through the functions that derive the names belonging to a site:
 * service, registry key, folder, lock and journal. A site may be written in the "Tandrel SSH
 * Server - X" form or the "Halvern-X" form, in differing letter case, and the tables fix when two
 * spellings must meet in one result. SelectSite keeps one current selection that SelectedSite
 * reads, so those tests select first and read afterwards. The lookups in lists of installations,
 * and the comparison functions at the end, settle which spellings count as one site.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/ExistingInstallation.h"
#include "core/SiteDirectory.h"
#include "core/SiteInfo.h"
#include "core/SiteNames.h"
#include "testsupport/ProcAddressSeam.h"

namespace {

// One row of the tables that map a single string to a single string. What input means depends on
// the test: a site name in most of them, a directory path for SiteNameFromDirectory.
struct NameCase
{
    const wchar_t* input;
    const wchar_t* expected;
};

// The default name is recognised in any letter case and replaced by "TnSshServer", and the
// separator " - " shrinks to "-". What follows is kept as written, even "ö", so "TANDREL SSH
// SERVER - Köln" gives "TnSshServer-Köln". A name that does not begin with the default name, such
// as "Halvern-Lab", comes back unchanged; ServiceNameOfAnyNaming, tested further down, converts
// that form too.
TEST(ServiceNameForSite, DerivesTheServiceNameFromEitherFormOfTheName)
{
    const NameCase cases[] = {
        {L"tandrel ssh server - Lab", L"TnSshServer-Lab"},
        {L"Tandrel SSH Server - Lab_2-x", L"TnSshServer-Lab_2-x"},
        {L"TANDREL SSH SERVER", L"TnSshServer"},
        {L"Tandrel SSH Server", L"TnSshServer"},
        {L"Halvern-Lab", L"Halvern-Lab"},
        {L"Something else", L"Something else"},
        {L"TANDREL SSH SERVER - Köln", L"TnSshServer-Köln"},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(ServiceNameForSite(c.input), c.expected) << c.input;
}

// A site name to select and the four values the selected site must then report.
struct SelectCase
{
    const wchar_t* siteName;
    const wchar_t* siteId;
    const wchar_t* serviceName;
    const wchar_t* formerName;
    const wchar_t* productKeyPath;
};

// The id is what follows the default name and its separator, " - " or a bare "-", less the
// characters that are not permitted: "my site!" becomes "mysite" and "Lab 2" becomes "Lab2". The
// other names append "-" and the id. With an empty id, as after "!!!", the dash goes as well, so
// the service is "TnSshServer" and not "TnSshServer-".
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
        // Each row overwrites the selection of the row before, so the names must be read before
        // the next call.
        SelectSite(c.siteName);
        const SiteInfo& site = SelectedSite();
        EXPECT_EQ(site.SiteId(), c.siteId) << c.siteName;
        EXPECT_EQ(site.ServiceName(), c.serviceName) << c.siteName;
        EXPECT_EQ(site.FormerName(), c.formerName) << c.siteName;
        EXPECT_EQ(site.ProductKeyPath(), c.productKeyPath) << c.siteName;
    }
}

// The order matters: the named site comes first, so an id left over from it would show up as
// "TnSshServer-Lab" once the unnamed site is selected.
TEST(SelectSite, ASecondSelectionReplacesTheFirst)
{
    SelectSite(L"Tandrel SSH Server - Lab");
    SelectSite(L"Tandrel SSH Server");
    EXPECT_EQ(SelectedSite().ServiceName(), L"TnSshServer");
    EXPECT_EQ(SelectedSite().SiteId(), L"");
}

// A named site gets its prefix in the standard spelling and loses the characters that are not
// permitted; hyphen and underscore stay. If nothing is left of the suffix, the result is the
// default name, for "Halvern-%%" too, and not a bare "Halvern". A name without a suffix passes
// through in its own letter case, as "HALVERN" does, while a name of neither form, such as "Other
// App", falls back to the default.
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

// Trailing backslashes are dropped, one or several, before the last component is taken. The suffix
// is not filtered here: "my site!" keeps its blank and exclamation mark, which NormaliseSiteName
// would remove. A folder in the former naming gives the current name. Only the last component
// counts, so "sub" inside a site's folder gives the default name.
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
    // Both namings of one site must land in the same folder, so "Halvern-Lab" and "Tandrel SSH
    // Server - Lab" share a result. An unrelated name gets the folder of the default site.
    const NameCase cases[] = {
        {L"Halvern-Lab", L"C:\\Program Files\\Tandrel SSH Server - Lab"},
        {L"Tandrel SSH Server - Lab", L"C:\\Program Files\\Tandrel SSH Server - Lab"},
        {L"Halvern", L"C:\\Program Files\\Tandrel SSH Server"},
        {L"Tandrel SSH Server", L"C:\\Program Files\\Tandrel SSH Server"},
        {L"Other App", L"C:\\Program Files\\Tandrel SSH Server"},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(DefaultInstallDir(c.input), c.expected) << c.input;
    // The root comes without a trailing backslash; the expected paths above are this root, one
    // backslash and the site name.
    EXPECT_EQ(ProgramFilesDir(), L"C:\\Program Files");
}

// Builds an entry with just the two names that the lookups below compare; the other members stay
// as default construction leaves them.
ExistingInstallation Installation(const wchar_t* keyName, const wchar_t* counterpart)
{
    ExistingInstallation installation;
    installation.uninstallKeyName = keyName;
    installation.counterpartName = counterpart;
    return installation;
}

// The folder name may match an entry by its key name or by its counterpart, and the answer is the
// key name as registered. For the folder "Tandrel SSH Server - Lab", formerLab holds that name as
// a counterpart, so the result is "Halvern-Lab". With no matching entry the name taken from the
// folder itself is the answer, as for "Other".
TEST(RegisteredSiteName, PrefersTheKeyNameOfTheInstallationRegisteredForTheDirectory)
{
    // The default site stands first, so a lookup that took the first entry, or matched on the
    // common prefix, would give the wrong name.
    const ExistingInstallations formerLab = {Installation(L"Tandrel SSH Server", L"Halvern"),
                                             Installation(L"Halvern-Lab", L"Tandrel SSH Server - Lab")};
    const ExistingInstallations currentLab = {Installation(L"Tandrel SSH Server - Lab", L"Halvern-Lab")};
    const ExistingInstallations koeln = {Installation(L"Tandrel SSH Server - Köln", L"Halvern-Köln")};
    struct Case
    {
        // Points at one of the lists above, which must be declared before the table and outlive
        // it.
        const ExistingInstallations* installations;
        const wchar_t* installDir;
        const wchar_t* expected;
    };
    const ExistingInstallations none;
    const Case cases[] = {
        {&formerLab, L"C:\\Program Files\\Tandrel SSH Server - Lab", L"Halvern-Lab"},
        {&none, L"C:\\Program Files\\Tandrel SSH Server - Lab", L"Tandrel SSH Server - Lab"},
        {&currentLab, L"C:\\Program Files\\tandrel ssh server - lab\\", L"Tandrel SSH Server - Lab"},
        {&formerLab, L"C:\\Program Files\\Tandrel SSH Server - Other", L"Tandrel SSH Server - Other"},
        // The registry and the file system fold every letter: this folder is the installed site's.
        {&koeln, L"D:\\Sites\\Tandrel SSH Server - KÖLN", L"Tandrel SSH Server - Köln"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RegisteredSiteName(*c.installations, c.installDir), c.expected) << c.installDir;
}

// The two entries mirror each other, so each name looked up fits both of them, one by key and the
// other by counterpart. The first entry in the list wins: "TANDREL SSH SERVER - LAB" equals the
// key of the second entry, yet the first is returned because its counterpart matches.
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
    // Names must match in full: neither a shortened suffix nor the bare default name finds the
    // "Lab" entries.
    EXPECT_FALSE(FindExistingInstallation(list, L"Tandrel SSH Server - La"));
    EXPECT_FALSE(FindExistingInstallation(list, L"Tandrel SSH Server"));
}

// The naming is kept as given, so the two forms of one site have different value names here,
// unlike the service and lock names.
TEST(InstallerRunValueName, AppendsInstaller)
{
    EXPECT_EQ(InstallerRunValueName(L"Tandrel SSH Server - Lab"), L"Tandrel SSH Server - Lab Installer");
    EXPECT_EQ(InstallerRunValueName(L"Halvern-Lab"), L"Halvern-Lab Installer");
}

// Each group is one site written in several ways: one service, lock, holder and journal name for all of them,
// and for the current naming exactly the names earlier versions of this installer and uninstaller use.
struct SiteNamingCase
{
    // The spelling under test; the first row of a group is the reference the others are compared
    // with.
    const wchar_t* name;
    const wchar_t* serviceName;
    // Upper case throughout, because names of kernel objects are case-sensitive: "Lab" and "lab"
    // must arrive at the same lock. The "Global\" prefix makes the name common to all sessions.
    const wchar_t* lockName;
    const wchar_t* journalName;
    // The same id as in the journal name, but behind "Halvern".
    const wchar_t* formerJournalName;
};

TEST(SiteNaming, GivesOneServiceLockHolderAndJournalNamePerSite)
{
    // One inner list per site. Within a list the service and journal names may differ in letter
    // case, "TnSshServer-Lab" and "TnSshServer-lab", but the lock name must be identical.
    const std::vector<std::vector<SiteNamingCase>> sites = {
        {
            {L"Tandrel SSH Server - Lab", L"TnSshServer-Lab", L"Global\\Tandrel-Site-TNSSHSERVER-LAB",
             L"TnSshServer-Lab", L"Halvern-Lab"},
            {L"tandrel ssh server - lab", L"TnSshServer-lab", L"Global\\Tandrel-Site-TNSSHSERVER-LAB",
             L"TnSshServer-lab", L"Halvern-lab"},
            {L"Halvern-Lab", L"TnSshServer-Lab", L"Global\\Tandrel-Site-TNSSHSERVER-LAB", L"TnSshServer-Lab",
             L"Halvern-Lab"},
        },
        {
            {L"Tandrel SSH Server", L"TnSshServer", L"Global\\Tandrel-Site-TNSSHSERVER", L"TnSshServer", L"Halvern"},
            {L"Halvern", L"TnSshServer", L"Global\\Tandrel-Site-TNSSHSERVER", L"TnSshServer", L"Halvern"},
            {L"TANDREL SSH SERVER", L"TnSshServer", L"Global\\Tandrel-Site-TNSSHSERVER", L"TnSshServer", L"Halvern"},
        },
        {
            // The letters outside the permitted set leave the service name; both spellings are one folder and key.
            {L"Tandrel SSH Server - Köln", L"TnSshServer-Kln", L"Global\\Tandrel-Site-TNSSHSERVER-KLN",
             L"TnSshServer-Kln", L"Halvern-Kln"},
            {L"Tandrel SSH Server - KÖLN", L"TnSshServer-KLN", L"Global\\Tandrel-Site-TNSSHSERVER-KLN",
             L"TnSshServer-KLN", L"Halvern-KLN"},
        },
    };
    for (const std::vector<SiteNamingCase>& site : sites)
    {
        for (const SiteNamingCase& c : site)
        {
            EXPECT_EQ(ServiceNameOfAnyNaming(c.name), c.serviceName) << c.name;
            EXPECT_EQ(SiteLockName(c.name), c.lockName) << c.name;
            // The holder name is the lock name followed by "-Holder-" and the given number in
            // decimal.
            EXPECT_EQ(SiteLockHolderName(c.name, 4242), std::wstring(c.lockName) + L"-Holder-4242") << c.name;
            EXPECT_EQ(RunJournalName(c.name), c.journalName) << c.name;
            EXPECT_EQ(FormerRunJournalName(c.name), c.formerJournalName) << c.name;
            EXPECT_EQ(IdentityOfSite(c.name).serviceName, c.serviceName) << c.name;
            // Registry key names compare without regard to case: one journal key and one site key per site.
            EXPECT_TRUE(SiteNamesEqual(RunJournalName(c.name), RunJournalName(site.front().name))) << c.name;
            // A spelling belongs to the group if it equals the reference directly or through its
            // counterpart. "Halvern-Lab" differs from "Tandrel SSH Server - Lab", but its
            // counterpart is that very name.
            EXPECT_TRUE(SiteNamesEqual(c.name, site.front().name) ||
                        SiteNamesEqual(CounterpartSiteName(c.name), site.front().name))
                << c.name;
        }
    }
}

// Two names and whether they must count as the same one.
struct ComparisonCase
{
    const wchar_t* a;
    const wchar_t* b;
    bool equal;
};

// Key and file names are one name when they differ only in the case of any letter, not only of A to Z; no
// language's rules apply (no expansion of ß, no Turkish i).
const ComparisonCase ComparisonCases[] = {
    {L"Tandrel SSH Server - Köln", L"TANDREL SSH SERVER - KÖLN", true},
    {L"Tandrel SSH Server - Łódź", L"tandrel ssh server - łÓdŹ", true},
    {L"Tandrel SSH Server - Ωmega", L"tandrel ssh server - ωMEGA", true},
    {L"Tandrel SSH Server - Lab", L"Tandrel SSH Server - Lab ", false},
    {L"Tandrel SSH Server - Straße", L"Tandrel SSH Server - STRASSE", false},
    {L"Tandrel SSH Server - Kóln", L"Tandrel SSH Server - Köln", false},
    {L"", L"", true},
};

// Shared by the two tests below, so that both ways of comparing are held to the same table.
void ExpectComparisons()
{
    for (const ComparisonCase& c : ComparisonCases)
    {
        EXPECT_EQ(SiteNamesEqual(c.a, c.b), c.equal) << c.a << L" / " << c.b;
        // With "\x" appended, a is longer than b, so this tests a true prefix and not equality.
        // The result can equal c.equal only while no unequal row has a b that is itself a prefix
        // of a: "Lab " against "Lab" would be unequal and still a matching prefix, which is why
        // the row with the trailing blank has the longer name in b.
        EXPECT_EQ(SiteNameStartsWith(std::wstring(c.a) + L"\\x", c.b), c.equal) << c.a << L" / " << c.b;
    }
}

// A mended fault: the runtime's case-insensitive comparison folded A to Z only, so "Köln" and "KÖLN" were two
// sites that shared one folder and one registry key.
TEST(SiteNamesEqual, ComparesAsWindowsComparesKeyAndFileNames)
{
    ExpectComparisons();
}

// Windows 2000 and XP have no CompareStringOrdinal: the system's upper-case mapping decides the same way.
TEST(SiteNamesEqual, ComparesTheSameWithoutCompareStringOrdinal)
{
    // The seam has to be in place, with its answer registered, before the first comparison, and it
    // must live until the lookups have been checked.
    testsupport::ProcAddressSeam seam;
    seam.AnswerMissing("CompareStringOrdinal");
    ExpectComparisons();
    // Without this check the test could pass through CompareStringOrdinal itself, for instance by
    // a pointer kept from an earlier test; the recorded lookup shows that the name was asked for
    // and reported missing.
    EXPECT_NE(std::find(seam.Lookups().begin(), seam.Lookups().end(), "CompareStringOrdinal"), seam.Lookups().end());
}

} // namespace
