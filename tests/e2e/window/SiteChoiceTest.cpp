// The site choice of the real installer window: installations on the machine and what the user types or
// clicks, against the radio buttons, the list highlight, the Install button and the location it leads to.
#include <gtest/gtest.h>

#include <functional>

#include "WindowSession.h"

namespace {

const std::wstring Sites = L"C:\\Sites";
const std::wstring DefaultDir = Sites + L"\\Tandrel SSH Server";
const std::wstring LabDir = Sites + L"\\Tandrel SSH Server - Lab";

// Only the version varies between cases, since it decides between the Upgrade and Replace
// captions; the key name and the folder stay fixed.
FakeInstallation DefaultSite(const std::wstring& version)
{
    return {L"Tandrel SSH Server", version, DefaultDir, L""};
}
FakeInstallation LabSite(const std::wstring& version)
{
    return {L"Tandrel SSH Server - Lab", version, LabDir, L""};
}

// One user action. The kind decides which field the test reads: text for the two typing kinds,
// number for the two clicking kinds.
struct Step
{
    enum Kind
    {
        TypeLocation,
        TypeName,
        ClickControl,
        ClickRow
    } kind;
    std::wstring text;
    int number = 0; // control id or row
};
Step Location(const std::wstring& text)
{
    return {Step::TypeLocation, text};
}
Step Name(const std::wstring& text)
{
    return {Step::TypeName, text};
}
Step ClickOn(int id)
{
    // The empty text only fills its place, because the aggregate is initialized in member order
    // and number comes last.
    return {Step::ClickControl, L"", id};
}
// Rows count from 0 in the order of the list: with the default site and Lab installed, Row(1) is
// Lab.
Step Row(int row)
{
    return {Step::ClickRow, L"", row};
}

// One row of the table: the installations present before the window opens, whether the licence is
// accepted, the steps in order, and the choice the window must then show. The expectation is a
// function so that DefaultLocation() runs inside the test body and not while the table is being
// built.
struct Case
{
    // Becomes the last part of the GoogleTest name, so it must be unique in the table and hold
    // only letters, digits or underscores.
    const char* name;
    std::vector<FakeInstallation> installations;
    bool accept;
    std::vector<Step> steps;
    // The location is given apart: the default one depends on the prefix.
    std::function<SiteChoice()> expected;
};

// Expects the new-site and the default-site buttons checked together. Fields not set here, such as
// the site name, keep the initial values of SiteChoice, so a case in which the name box has been
// filled must set siteName itself.
SiteChoice NewDefault(const std::wstring& location, bool enabled = true)
{
    SiteChoice c;
    c.newSite = c.newDefault = true;
    c.caption = L"Install";
    c.installEnabled = enabled;
    c.location = location;
    return c;
}

// Name and location are given separately because one does not always follow from the other by the
// same rule: the folder "Halvern-Old" gives the name "Old", and the bare prefix "Tandrel SSH
// Server - " gives an empty name with Install disabled.
SiteChoice NewNamed(const std::wstring& location, const std::wstring& name, bool enabled = true)
{
    SiteChoice c;
    c.newSite = c.newNamed = true;
    c.caption = L"Install";
    c.installEnabled = enabled;
    c.siteName = name;
    c.location = location;
    return c;
}

// The default site installed: its new-default radio button is off for good and the named one checked.
SiteChoice Existing(int row, const std::wstring& caption, const std::wstring& location, bool namedChecked,
                    bool enabled = true)
{
    // newSite is not set even when newNamed is: the named button can stay checked while the
    // existing site is the one chosen. The cases pass true for namedChecked whenever the default
    // site is installed, and false when only a named site is.
    SiteChoice c;
    c.existingSite = true;
    c.newNamed = namedChecked;
    c.highlightedRow = row;
    c.caption = caption;
    c.installEnabled = enabled;
    c.location = location;
    return c;
}

// Lets a single case be filtered by name, as in
// Table/SiteChoiceTable.WindowShowsTheChoice/TypedNamedSiteFolder, instead of by its index.
std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

class SiteChoiceTable : public ::testing::TestWithParam<Case>
{};

// Replays the steps of one case in a real window and compares the whole resulting state once, at
// the end. States in between are not checked, so a case that cares about one needs its own row.
TEST_P(SiteChoiceTable, WindowShowsTheChoice)
{
    const Case& c = GetParam();
    // Must stand before the session, so that the installations exist when the window starts.
    // Destruction runs in reverse order, so the session also ends before they do.
    FakeInstallations installed(c.installations);
    WindowSession session;
    if (c.accept)
        session.Accept();
    for (const Step& step : c.steps)
    {
        switch (step.kind)
        {
        case Step::TypeLocation:
            session.TypeLocation(step.text);
            break;
        case Step::TypeName:
            session.TypeSiteName(step.text);
            break;
        case Step::ClickControl:
            session.Click(step.number);
            break;
        case Step::ClickRow:
            testsupport::ClickListRow(session.List(), step.number);
            break;
        }
    }
    // Read before Cancel is posted, while the window still exists. Comparing the descriptions
    // rather than the structs makes a failure print both states as text.
    const SiteChoice shown = session.Choice();
    EXPECT_EQ(Describe(shown), Describe(c.expected()));
    // Cancel ends the run without installing, and the exit code confirms that it was the
    // cancellation that ended it.
    testsupport::PostClick(session.Window(), IDCANCEL);
    EXPECT_EQ(session.Finish(), UserAborted);
}

// The captions hold for an installer of version 6.31: an installed 6.20 gives Upgrade, 6.31 and
// 7.00 give Replace. When the product version changes, these version strings must be looked at
// again. The folder cases fix how a location is read: a name after the current or the former
// prefix means a named site, while any other folder means the default site, so with that one
// installed "D:\Other\Something" still selects row 0 and only the location differs.
INSTANTIATE_TEST_SUITE_P(
    Table, SiteChoiceTable,
    ::testing::Values(
        Case{"FreshMachineProposesTheDefaultSite", {}, true, {}, [] { return NewDefault(DefaultLocation()); }},
        Case{"InstallWaitsForTheAcceptBox", {}, false, {}, [] { return NewDefault(DefaultLocation(), false); }},
        Case{"TypedNamedSiteFolder",
             {},
             true,
             {Location(L"D:\\Apps\\Tandrel SSH Server - Lab")},
             [] { return NewNamed(L"D:\\Apps\\Tandrel SSH Server - Lab", L"Lab"); }},
        Case{"TypedBarePrefixLeavesInstallDisabled",
             {},
             true,
             {Location(L"D:\\Apps\\Tandrel SSH Server - ")},
             [] { return NewNamed(L"D:\\Apps\\Tandrel SSH Server - ", L"", false); }},
        Case{"TypedFormerNamedSiteFolder",
             {},
             true,
             {Location(L"D:\\Apps\\Halvern-Old")},
             [] { return NewNamed(L"D:\\Apps\\Halvern-Old", L"Old"); }},
        Case{"DefaultRadioReplacesTheNamedFolder",
             {},
             true,
             {Location(L"D:\\Apps\\Tandrel SSH Server - Lab"), ClickOn(IDC_NEW_DEFAULT_SITE)},
             [] {
                 // The default button drops " - Lab" from the folder but leaves the name box as
                 // the typed folder had filled it, so siteName is still expected.
                 SiteChoice c = NewDefault(L"D:\\Apps\\Tandrel SSH Server");
                 c.siteName = L"Lab";
                 return c;
             }},
        Case{"NamedRadioAndNameInsideAPlainFolder",
             {},
             true,
             {Location(L"D:\\Apps"), ClickOn(IDC_NEW_NAMED_SITE), Name(L"Test")},
             [] { return NewNamed(L"D:\\Apps\\Tandrel SSH Server - Test", L"Test"); }},
        Case{"NamedRadioAndNameReplaceTheDefaultFolder",
             {},
             true,
             {Location(L"D:\\Apps\\Tandrel SSH Server"), ClickOn(IDC_NEW_NAMED_SITE), Name(L"Test")},
             [] { return NewNamed(L"D:\\Apps\\Tandrel SSH Server - Test", L"Test"); }},
        Case{"NamedRadioAndNameReplaceAFormerFolder",
             {},
             true,
             {Location(L"D:\\Apps\\Halvern"), ClickOn(IDC_NEW_NAMED_SITE), Name(L"Test")},
             [] { return NewNamed(L"D:\\Apps\\Tandrel SSH Server - Test", L"Test"); }},
        Case{"InstalledDefaultOlderIsUpgraded",
             {DefaultSite(L"6.20")},
             true,
             {},
             [] { return Existing(0, L"Upgrade", DefaultDir, true); }},
        Case{"InstalledDefaultSameVersionIsReplaced",
             {DefaultSite(L"6.31")},
             true,
             {},
             [] { return Existing(0, L"Replace", DefaultDir, true); }},
        Case{"InstalledDefaultNewerIsReplaced",
             {DefaultSite(L"7.00")},
             true,
             {},
             [] { return Existing(0, L"Replace", DefaultDir, true); }},
        // Versions compare as text: "10.00" sorts before "6.31".
        Case{"InstalledDefaultTenIsUpgraded",
             {DefaultSite(L"10.00")},
             true,
             {},
             [] { return Existing(0, L"Upgrade", DefaultDir, true); }},
        Case{"InstalledDefaultNotAccepted",
             {DefaultSite(L"6.20")},
             false,
             {},
             [] { return Existing(0, L"Upgrade", DefaultDir, true, false); }},
        Case{"AnyPlainFolderDesignatesTheInstalledDefault",
             {DefaultSite(L"6.20")},
             true,
             {Location(L"D:\\Other\\Something")},
             [] { return Existing(0, L"Upgrade", L"D:\\Other\\Something", true); }},
        Case{"NamedFolderBesideTheInstalledDefault",
             {DefaultSite(L"6.20")},
             true,
             {Location(L"D:\\Other\\Tandrel SSH Server - Lab")},
             [] { return NewNamed(L"D:\\Other\\Tandrel SSH Server - Lab", L"Lab"); }},
        Case{"ExistingRadioReturnsToTheInstalledDefault",
             {DefaultSite(L"6.20")},
             true,
             {Location(L"D:\\Other\\Tandrel SSH Server - New"), ClickOn(IDC_EXISTING_SITE)},
             [] {
                 // Going back to the existing site restores its own folder, DefaultDir, in place
                 // of the typed one, while the name box keeps "New" from that typed folder.
                 SiteChoice c = Existing(0, L"Upgrade", DefaultDir, true);
                 c.siteName = L"New";
                 return c;
             }},
        Case{"InstalledNamedSiteIsChosen",
             {LabSite(L"6.20")},
             true,
             {},
             [] { return Existing(0, L"Upgrade", LabDir, false); }},
        Case{"TypingTheNameOfAnInstalledSiteDisablesInstall",
             {LabSite(L"6.20")},
             true,
             {ClickOn(IDC_NEW_NAMED_SITE), Name(L"Lab")},
             [] {
                 // A name typed into the box does not switch to the installed site: the choice
                 // stays a new named site and Install is disabled. A typed location behaves
                 // differently, as the next case shows, where the folder's name selects the
                 // installed row and offers Upgrade.
                 SiteChoice c = NewNamed(LabDir, L"Lab", false);
                 return c;
             }},
        Case{"FormerNamedSiteIsFoundByItsCurrentName",
             {{L"Halvern-Old", L"5.26", Sites + L"\\Halvern-Old", L""}},
             true,
             {Location(L"D:\\X\\Tandrel SSH Server - Old")},
             [] { return Existing(0, L"Upgrade", L"D:\\X\\Tandrel SSH Server - Old", false); }},
        Case{"ClickedRowPutsItsFolderIntoTheLocation",
             {DefaultSite(L"6.20"), LabSite(L"7.00")},
             true,
             {Row(1)},
             [] { return Existing(1, L"Replace", LabDir, true); }}),
    CaseName);

} // namespace
