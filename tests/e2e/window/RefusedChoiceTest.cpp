// The installer window refuses what the command line refuses, before the click, and says why on its reason
// line: the shared choice table's window rows played as a person types them, and the checks the Install
// click makes of the drive, the server and the folder. Nothing is installed; the machine stays as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/MachineSnapshot.h"
#include "testsupport/TempDir.h"
#include "tests/e2e/SiteChoiceCases.h"
#include "WindowSession.h"

namespace {

using testsupport::MachineSnapshot;
using testsupport::SnapshotAreas;

// Created by the window beside the location.
constexpr int ReasonLineId = 1018;

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

std::vector<FakeInstallation> FakesOf(const site_choice_cases::Case& c)
{
    std::vector<FakeInstallation> fakes;
    for (const site_choice_cases::Installed& installed : c.installed)
        fakes.push_back({installed.keyName, installed.version, installed.folder, L""});
    return fakes;
}

// The name box with the named-site radio: the folder part first, then the radio, then what is typed.
void TypeNamedSite(WindowSession& session, const std::wstring& location, const std::wstring& typed)
{
    const std::wstring& prefix = L"\\Tandrel SSH Server - ";
    session.TypeLocation(location.substr(0, location.size() - typed.size() - prefix.size()));
    session.Click(IDC_NEW_NAMED_SITE);
    session.TypeSiteName(typed);
}

void ExpectRefused(WindowSession& session, const wchar_t* reasonStart)
{
    const std::wstring reason = testsupport::TextOf(session.Window(), ReasonLineId);
    EXPECT_EQ(reason.rfind(reasonStart, 0), 0u) << Narrow(reason);
    EXPECT_FALSE(testsupport::IsEnabled(session.Window(), IDOK)) << Describe(session.Choice());
}

// Cancel ends the run, which installed nothing.
void InstallNothing(WindowSession& session)
{
    testsupport::PostClick(session.Window(), IDCANCEL);
    EXPECT_EQ(session.Finish(), UserAborted) << session.Output();
    EXPECT_EQ(session.Output().find("Creating directory"), std::string::npos) << session.Output();
}

// Enter reaches the default button even while it is disabled. It is posted, and a message sent later is
// handled before it: only the Cancel posted behind it may follow, so that it meets the refused choice (an
// install it started would end the run with another code).
void PressEnterThenInstallNothing(WindowSession& session)
{
    testsupport::PressKey(session.Window(), VK_RETURN);
    InstallNothing(session);
}

TEST(RefusedChoice, TheTablesWindowRowsAreRefusedBeforeTheClick)
{
    using namespace site_choice_cases;
    const SnapshotAreas areas = SnapshotAreas::Default();
    for (const Case& c : Cases())
    {
        if ((c.entrances & InWindow) == 0)
            continue;
        SCOPED_TRACE(c.name);
        FakeInstallations installed(FakesOf(c));
        const MachineSnapshot before = MachineSnapshot::Take(areas);
        {
            WindowSession session;
            session.Accept();
            if (c.typedName)
                TypeNamedSite(session, c.location, c.typedName);
            else
                session.TypeLocation(c.location);
            EXPECT_EQ(testsupport::TextOf(session.Window(), IDC_LOCATION), c.location);
            ExpectRefused(session, c.reasonStart);
            PressEnterThenInstallNothing(session);
        }
        EXPECT_EQ(before.Diff(MachineSnapshot::Take(areas)), "");
    }
}

// A backslash typed into the name box and taken back: the location is rebuilt from the folder part and the
// name each time, so it ends where it began.
TEST(RefusedChoice, ATypedBackslashIsRefusedAndTakenBackWithoutNesting)
{
    WindowSession session;
    session.Accept();
    session.TypeLocation(L"C:\\Sites");
    session.Click(IDC_NEW_NAMED_SITE);
    for (const wchar_t* typed : {L"a", L"a\\", L"a\\b"})
        session.TypeSiteName(typed);
    EXPECT_EQ(testsupport::TextOf(session.Window(), IDC_LOCATION), L"C:\\Sites\\Tandrel SSH Server - a\\b");
    ExpectRefused(session, L"The site name may not hold control characters or any of \\ / : * ? \" < > | %");
    for (const wchar_t* typed : {L"a\\", L"a"})
        session.TypeSiteName(typed);
    EXPECT_EQ(testsupport::TextOf(session.Window(), IDC_LOCATION), L"C:\\Sites\\Tandrel SSH Server - a");
    EXPECT_TRUE(testsupport::IsEnabled(session.Window(), IDOK));
    EXPECT_EQ(testsupport::TextOf(session.Window(), ReasonLineId), L"");
    session.TypeSiteName(L"Lab");
    EXPECT_EQ(testsupport::TextOf(session.Window(), IDC_LOCATION), L"C:\\Sites\\Tandrel SSH Server - Lab");
    InstallNothing(session);
}

// What only the drive, the server or the folder itself can tell is asked at the Install click: the window
// stays, with the reason, and Install stays disabled until the location changes.
TEST(RefusedChoice, TheInstallClickRefusesWhatTheMachineRefuses)
{
    const testsupport::TempDir dir;
    testsupport::WriteFileBytes(dir.Join(L"file"), "x");
    struct ClickCase
    {
        const char* name;
        std::wstring location;
        std::wstring reason;
    };
    const ClickCase cases[] = {
        {"an existing file", dir.Join(L"file"), L"The installation folder is an existing file: " + dir.Join(L"file")},
        {"a missing drive", L"Q:\\Sites\\Tandrel SSH Server",
         L"The drive of the installation folder does not exist: Q:\\"},
        {"a missing server", L"\\\\tn-no-such-server\\share\\Tandrel SSH Server",
         L"The server or share of the installation folder cannot be reached: \\\\tn-no-such-server\\share\\"},
    };
    const SnapshotAreas areas = SnapshotAreas::Default().Add(testsupport::FileArea{dir.Path()});
    for (const ClickCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const MachineSnapshot before = MachineSnapshot::Take(areas);
        {
            WindowSession session;
            session.Accept();
            session.TypeLocation(c.location);
            EXPECT_TRUE(testsupport::IsEnabled(session.Window(), IDOK)) << Describe(session.Choice());
            session.Click(IDOK);
            EXPECT_EQ(testsupport::TextOf(session.Window(), ReasonLineId), c.reason);
            EXPECT_FALSE(testsupport::IsEnabled(session.Window(), IDOK));
            // Another location is asked afresh.
            session.TypeLocation(dir.Join(L"Tandrel SSH Server"));
            EXPECT_TRUE(testsupport::IsEnabled(session.Window(), IDOK));
            session.TypeLocation(c.location);
            InstallNothing(session);
        }
        EXPECT_EQ(before.Diff(MachineSnapshot::Take(areas)), "");
    }
}

// A relative location is shown as the absolute folder it installs into; the field keeps what was typed.
TEST(RefusedChoice, ARelativeLocationIsShownAsItsAbsoluteFolder)
{
    WindowSession session;
    session.Accept();
    session.TypeLocation(L"relative\\Tandrel SSH Server");
    EXPECT_EQ(testsupport::TextOf(session.Window(), IDC_LOCATION), L"relative\\Tandrel SSH Server");
    const std::wstring shown = testsupport::TextOf(session.Window(), ReasonLineId);
    const std::wstring start = L"Installs into: ";
    ASSERT_EQ(shown.rfind(start, 0), 0u) << Narrow(shown);
    const std::wstring folder = shown.substr(start.size());
    EXPECT_EQ(folder.substr(1, 2), L":\\") << Narrow(shown);
    const std::wstring end = L"\\relative\\Tandrel SSH Server";
    EXPECT_EQ(folder.substr(folder.size() - end.size()), end) << Narrow(shown);
    EXPECT_TRUE(testsupport::IsEnabled(session.Window(), IDOK));
    InstallNothing(session);
}

} // namespace
