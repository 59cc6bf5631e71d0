// The machine shut down hard in the middle of an installation (the installer frozen where it was, then the
// prefix's wineserver ended and the machine restarted): after the restart the same command succeeds,
// having undone the interrupted run, and removing the site leaves the machine as it was before.
// One point per restart: phase n checks the run interrupted in phase n - 1, then interrupts the next one.
#include <gtest/gtest.h>

#include <windows.h>

#include "testsupport/Restart.h"
#include "testsupport/TempDir.h"
#include "tests/e2e/faults/FaultMachine.h"

using namespace faults;

namespace {

const std::wstring StateDir = L"C:\\TnFaultsShutdown";

std::wstring SnapshotFile(int phase)
{
    return StateDir + L"\\before-" + std::to_wstring(phase) + L".txt";
}

// The restart step registers the listed package for Wine's LSA, which a snapshot taken before any
// restart does not show.
const std::vector<std::wstring> Exclusions = {L"*Session Manager : PendingFileRenameOperations*",
                                              L"HKLM*\\SYSTEM\\CurrentControlSet\\Control\\Lsa\\TnLsa*"};

} // namespace

TEST(Shutdown, TheSameCommandInstallsAfterAHardShutdownAndTheRemovalLeavesNothing)
{
    const std::vector<RunPoint> points = LabRunPoints();
    const int phase = testsupport::RestartPhase();
    if (phase == 0)
    {
        CreateDirectoryW(StateDir.c_str(), nullptr);
        ASSERT_EQ(InstallSite(L"-defaultSite").exitCode, RestartRecommended);
    }
    else
    {
        SCOPED_TRACE(points[phase - 1].name);
        const ProcessResult again = InstallSite(L"-site=Lab");
        // After a restart the package is loaded; a 32-bit prefix's installer can then ask it its version.
        const DWORD expected = testsupport::TestEnv::Is64BitPrefix() ? RestartRecommended : 0;
        EXPECT_EQ(again.exitCode, expected) << Printable(again);
        EXPECT_TRUE(HasLine(again, L"Undoing the interrupted installation of 'Tandrel SSH Server - Lab'"))
            << Printable(again);
        ExpectSharedStateFor({DefaultSite, LabSite});
        RemoveSite(LabSite);
        ExpectSharedStateFor({DefaultSite});
        const testsupport::MachineSnapshot before =
            testsupport::MachineSnapshot::Parse(testsupport::ContentOf(SnapshotFile(phase - 1)));
        const testsupport::MachineSnapshot after =
            testsupport::MachineSnapshot::Take(testsupport::SnapshotAreas::Default());
        EXPECT_EQ(before.Diff(after, Exclusions), "");
    }
    if (phase >= static_cast<int>(points.size()) || HasFailure())
        return;

    testsupport::WriteFileBytes(SnapshotFile(phase),
                                testsupport::MachineSnapshot::Take(testsupport::SnapshotAreas::Default()).Serialize());
    StartedInstaller installer(L"-acceptEULA -site=Lab");
    ASSERT_TRUE(installer.WaitFor(points[phase])) << points[phase].name;
    ASSERT_FALSE(installer.Ended());
    installer.Freeze();
    testsupport::RequestRestartAndRerun();
}
