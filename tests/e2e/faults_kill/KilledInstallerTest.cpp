// An installation killed at a point of its run (the installer and everything it started end at once):
// the same command then succeeds, having undone the interrupted run first, and removing the site leaves
// the machine as it was before; "RefCount" always equals the number of installed sites.
#include <gtest/gtest.h>

#include <windows.h>

#include "tests/e2e/faults/FaultMachine.h"

using namespace faults;

namespace {

const std::wstring UndoingLine = L"Undoing the interrupted installation of 'Tandrel SSH Server - Lab'";

} // namespace

TEST(KilledInstaller, TheSameCommandInstallsAfterAKillAndTheRemovalLeavesNothing)
{
    ASSERT_EQ(InstallSite(L"-defaultSite").exitCode, RestartRecommended);
    for (const RunPoint& point : LabRunPoints())
    {
        SCOPED_TRACE(point.name);
        const testsupport::MachineSnapshot before =
            testsupport::MachineSnapshot::Take(testsupport::SnapshotAreas::Default());
        {
            StartedInstaller installer(L"-acceptEULA -site=Lab");
            ASSERT_TRUE(installer.WaitFor(point)) << "the run never got there";
            ASSERT_FALSE(installer.Ended()) << "the run ended before it could be killed";
            installer.Kill();
        }

        const ProcessResult again = InstallSite(L"-site=Lab");
        EXPECT_EQ(again.exitCode, RestartRecommended) << Printable(again);
        EXPECT_TRUE(HasLine(again, UndoingLine)) << Printable(again);
        EXPECT_TRUE(HasLine(again, CompletionLine())) << Printable(again);
        ExpectSharedStateFor({DefaultSite, LabSite});

        RemoveSite(LabSite);
        ExpectSharedStateFor({DefaultSite});
        const testsupport::MachineSnapshot after =
            testsupport::MachineSnapshot::Take(testsupport::SnapshotAreas::Default());
        EXPECT_EQ(before.Diff(after, AfterRemovalExclusions), "");
        if (HasFailure())
            break;
    }
}

// Killed, then removed through the entry the killed run had written: the uninstaller undoes what the
// run journalled after the entry as well, and a later installation finds nothing to undo.
TEST(KilledInstaller, TheUninstallEntryOfAKilledRunRemovesEverything)
{
    if (!UninstallEntryExists(DefaultSite))
    {
        ASSERT_EQ(InstallSite(L"-defaultSite").exitCode, RestartRecommended);
    }
    const testsupport::MachineSnapshot before =
        testsupport::MachineSnapshot::Take(testsupport::SnapshotAreas::Default());
    {
        StartedInstaller installer(L"-acceptEULA -site=Lab");
        ASSERT_TRUE(installer.WaitFor(LabRunPoints().back()));
        installer.Kill();
    }
    RemoveSite(LabSite);
    ExpectSharedStateFor({DefaultSite});
    const testsupport::MachineSnapshot after =
        testsupport::MachineSnapshot::Take(testsupport::SnapshotAreas::Default());
    EXPECT_EQ(before.Diff(after, AfterRemovalExclusions), "");

    const ProcessResult fresh = InstallSite(L"-site=Lab");
    EXPECT_EQ(fresh.exitCode, RestartRecommended) << Printable(fresh);
    EXPECT_FALSE(HasLine(fresh, UndoingLine)) << Printable(fresh);
    ExpectSharedStateFor({DefaultSite, LabSite});
}
