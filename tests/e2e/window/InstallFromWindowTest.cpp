// Installing through the window as a person does: the site lands where the window said, exactly as an
// unattended run with the same choice installs it; a failure asked in a box aborts or goes on.
#include <gtest/gtest.h>

#include "testsupport/MachineSnapshot.h"
#include "testsupport/ProcessRunner.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestEnv.h"
#include "tests/e2e/sitelife/SiteMachine.h"
#include "WindowSession.h"

namespace {

using testsupport::MachineSnapshot;
using testsupport::SnapshotAreas;

constexpr DWORD ForcedContinue = 1;
constexpr DWORD RestartRecommended = 16;
constexpr DWORD TargetFileExists = 104;
const std::wstring ControlPanelCaption = L"Tandrel SSH Server Control Panel";

// What a run changes, without what only differs from run to run: the host keys the configuration tool
// generates, the temporary folder, and the product key with the shared package's count, which the first
// installation creates and a later one finds (the count left at 0 by the removal).
std::string Changes(const MachineSnapshot& before, const MachineSnapshot& after)
{
    return before.Diff(
        after, {L"*\\Config\\*", L"*\\Temp\\*", L"HKLM*\\SOFTWARE\\Tandrel", L"HKLM*\\SOFTWARE\\Tandrel\\TnLsa*"});
}

void CloseControlPanel(const std::wstring& caption = ControlPanelCaption)
{
    HWND panel = testsupport::FindTopWindow(0, L"#32770", caption, 20000);
    ASSERT_NE(panel, nullptr) << "the control panel was not started";
    testsupport::PressCloseBox(panel);
    ASSERT_TRUE(testsupport::WaitUntilGone(panel));
    Sleep(500);
}

// The tests of this program share one prefix: each leaves no site behind.
void RemoveSite(const std::wstring& site)
{
    const sitelife::UninstallRun removal = sitelife::RunUninstallEntry(site);
    ASSERT_EQ(removal.result, 0u) << sitelife::Printable(removal.process);
}

TEST(InstallFromWindow, InstallsTheDefaultSiteAsTheUnattendedRunWithTheSameChoice)
{
    const SnapshotAreas areas = SnapshotAreas::Default();
    const MachineSnapshot start = MachineSnapshot::Take(areas);
    DWORD windowExit = 0;
    std::wstring location;
    {
        WindowSession session;
        location = session.Choice().location;
        EXPECT_EQ(location, DefaultLocation());
        EXPECT_TRUE(testsupport::IsChecked(session.Window(), IDC_START_CONTROL_PANEL));
        session.Accept();
        windowExit = session.InstallAndConfirm();
        EXPECT_EQ(windowExit, RestartRecommended) << session.Output();
    }
    CloseControlPanel();
    const MachineSnapshot installed = MachineSnapshot::Take(areas);
    const std::string windowChanges = Changes(start, installed);
    EXPECT_NE(windowChanges.find("+ " + std::string(location.begin(), location.end()) + "\\uninst.exe"),
              std::string::npos)
        << windowChanges;

    RemoveSite(DefaultSiteName);
    sitelife::WaitUntilGone(location);
    const MachineSnapshot removed = MachineSnapshot::Take(areas);
    const testsupport::ProcessResult unattended =
        sitelife::RunInstaller(L"-acceptEULA -startTssCtrl -installDir=" + testsupport::QuoteArgument(location));
    EXPECT_EQ(unattended.exitCode, windowExit) << sitelife::Printable(unattended);
    CloseControlPanel();
    EXPECT_EQ(Changes(removed, MachineSnapshot::Take(areas)), windowChanges);
    RemoveSite(DefaultSiteName);
}

// The file the package writes first is already there: the installer asks whether to overwrite it.
class OverwriteQuestion : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateDirectoryW(siteDir.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
        testsupport::WriteFileBytes(existingFile, "already here");
        areas.Add(testsupport::FileArea{target.Path(), true});
    }

    DWORD InstallAnswering(const std::wstring& answer, std::string& output)
    {
        WindowSession session;
        session.Accept();
        session.TypeLocation(siteDir);
        testsupport::PostClick(session.Window(), IDOK);
        HWND box = testsupport::FindTopWindow(session.ProcessId(), L"#32770", L"File already exists", 120000);
        EXPECT_NE(box, nullptr) << testsupport::DescribeWindows(session.ProcessId());
        if (!box)
            return 0;
        EXPECT_EQ(testsupport::ButtonTexts(box), (std::vector<std::wstring>{L"Yes", L"No"}));
        EXPECT_NE(testsupport::MessageBoxText(box).find(L"File '" + existingFile + L"' already exists."),
                  std::wstring::npos)
            << testsupport::MessageBoxText(box);
        testsupport::AnswerMessageBox(session.ProcessId(), L"File already exists", answer);
        if (answer == L"Yes")
            testsupport::AnswerMessageBox(session.ProcessId(), CompletedRestartCaption, L"OK", 240000);
        const DWORD exitCode = session.Finish();
        output = session.Output();
        return exitCode;
    }

    testsupport::TempDir target;
    const std::wstring siteDir = target.Join(L"Tandrel SSH Server - Box");
    const std::wstring existingFile = siteDir + L"\\uninst.exe";
    SnapshotAreas areas = SnapshotAreas::Default();
};

TEST_F(OverwriteQuestion, NoAbortsWithItsCodeAndLeavesTheMachineAsItWas)
{
    const MachineSnapshot before = MachineSnapshot::Take(areas);
    std::string output;
    EXPECT_EQ(InstallAnswering(L"No", output), TargetFileExists) << output;
    // The product key is made before any installation operation and kept.
    EXPECT_EQ(before.Diff(MachineSnapshot::Take(areas), {L"HKLM*\\SOFTWARE\\Tandrel*"}), "");
    EXPECT_EQ(testsupport::ContentOf(existingFile), "already here");
    EXPECT_EQ(output.find("Note: use -force flag"), std::string::npos) << output;
}

TEST_F(OverwriteQuestion, YesOverwritesAndCompletesWithTheForcedWarning)
{
    std::string output;
    EXPECT_EQ(InstallAnswering(L"Yes", output), ForcedContinue | RestartRecommended) << output;
    EXPECT_NE(testsupport::ContentOf(existingFile), "already here");
    EXPECT_TRUE(sitelife::UninstallEntryExists(L"Tandrel SSH Server - Box"));
    CloseControlPanel(L"Tandrel SSH Server - Box Control Panel");
    RemoveSite(L"Tandrel SSH Server - Box");
}

} // namespace

namespace {

// The window's reason line (under the location), as RefusedChoiceTest reads it.
constexpr int ReasonLineId = 1018;

// Replace from the window towards a folder that cannot be made: the Install click says why and installs
// nothing, before the previous uninstaller could run, so the installed site stays whole.
TEST(InstallFromWindow, ReplaceTowardsAFolderThatCannotBeMadeLeavesTheInstalledSite)
{
    const std::wstring site = L"Tandrel SSH Server - Lab";
    const testsupport::ProcessResult install = sitelife::InstallSite(L"-site=Lab");
    ASSERT_EQ(install.exitCode, RestartRecommended) << sitelife::Printable(install);
    const std::wstring installDir = sitelife::UninstallValue(site, L"InstallDir").value_or(L"");
    struct Target
    {
        std::wstring folder;
        std::wstring reasonStart;
    };
    const Target targets[] = {
        {L"Q:\\nowhere\\" + site, L"The drive of the installation folder does not exist: "},
        {L"\\\\tn-missing-server\\share\\" + site,
         L"The server or share of the installation folder cannot be reached: "},
    };
    for (const Target& target : targets)
    {
        SCOPED_TRACE(std::string(target.folder.begin(), target.folder.end()));
        WindowSession session;
        session.Accept();
        session.TypeLocation(target.folder);
        EXPECT_EQ(session.Choice().caption, L"Replace") << Describe(session.Choice());
        session.Click(IDOK);
        const std::wstring reason = testsupport::TextOf(session.Window(), ReasonLineId);
        EXPECT_EQ(reason.rfind(target.reasonStart, 0), 0u) << std::string(reason.begin(), reason.end());
        testsupport::PostClick(session.Window(), IDCANCEL);
        EXPECT_EQ(session.Finish(), 220u) << session.Output();
        EXPECT_EQ(session.Output().find("Uninstalling the existing"), std::string::npos) << session.Output();
        EXPECT_TRUE(sitelife::UninstallEntryExists(site));
        EXPECT_TRUE(sitelife::PathExists(installDir + L"\\TnSshServer.exe"));
        EXPECT_NE(sitelife::ServiceState(sitelife::ServiceNameOf(site)), 0u);
    }
    RemoveSite(site);
}

} // namespace
