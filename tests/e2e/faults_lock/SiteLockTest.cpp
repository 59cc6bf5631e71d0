// One process at a time changes a site: an installation or an uninstallation that finds the site's lock
// held waits for it, and when it stays held ends without changing anything.
#include <gtest/gtest.h>

#include <windows.h>

#include "tests/e2e/faults/FaultMachine.h"

using namespace faults;

namespace {

const std::wstring WaitingLine =
    L"Waiting for another installation or uninstallation of 'Tandrel SSH Server - Lab' to end";
const std::wstring BusyText =
    L"Another installation or uninstallation of 'Tandrel SSH Server - Lab' is still running. Try again when it "
    L"has ended.";

struct LockCase
{
    const char* name;
    bool releasedWhileWaiting; // else held until the installer has ended
};

const LockCase LockCases[] = {
    {"released while the installer waits", true},
    {"held longer than the installer waits", false},
};

} // namespace

TEST(SiteLock, AnInstallationWaitsForTheSitesLockAndEndsWith107WhenItStaysHeld)
{
    for (const LockCase& c : LockCases)
    {
        SCOPED_TRACE(c.name);
        const testsupport::MachineSnapshot before =
            testsupport::MachineSnapshot::Take(testsupport::SnapshotAreas::Default());
        ProcessResult run;
        {
            const LockHolder holder(LabSiteLock);
            // Released once the installer says it waits, never on a clock.
            const auto releaseOnceWaiting = [&](const std::string& output) {
                if (c.releasedWhileWaiting && testsupport::AnsiToWide(output).find(WaitingLine) != std::wstring::npos)
                    holder.Release();
            };
            run = InstallSite(L"-site=Lab", releaseOnceWaiting);
        }
        const std::vector<std::wstring> lines = Lines(run);
        ASSERT_FALSE(lines.empty()) << Printable(run);
        EXPECT_EQ(lines.front(), WaitingLine) << Printable(run);
        if (c.releasedWhileWaiting)
        {
            EXPECT_EQ(run.exitCode, RestartRecommended) << Printable(run);
            EXPECT_TRUE(HasLine(run, CompletionLine())) << Printable(run);
            ExpectSharedStateFor({LabSite});
            RemoveSite(LabSite);
            ExpectSharedStateFor({});
            continue;
        }
        EXPECT_EQ(run.exitCode, 107u) << Printable(run);
        EXPECT_EQ(lines, (std::vector<std::wstring>{WaitingLine, L"ERROR: " + BusyText, L"Aborting...", L""}));
        const testsupport::MachineSnapshot after =
            testsupport::MachineSnapshot::Take(testsupport::SnapshotAreas::Default());
        EXPECT_EQ(before.Diff(after), "");
    }
}

// The uninstallation an administrator starts: its working copy waits for the lock, and when it stays held
// reports 0x400000 and removes nothing, and the first process ends with 1618; once the lock is free the same
// command removes the site.
TEST(SiteLock, AnUninstallationLeavesTheSiteAloneWhileAnotherProcessHoldsItsLock)
{
    ASSERT_EQ(InstallSite(L"-site=Lab").exitCode, RestartRecommended);
    const testsupport::MachineSnapshot installed =
        testsupport::MachineSnapshot::Take(testsupport::SnapshotAreas::Default());
    std::vector<DWORD> results;
    {
        const LockHolder holder(LabSiteLock);
        const ProcessResult first = StartUninstallAsAdministrator(LabSite);
        EXPECT_EQ(first.exitCode, SiteBusyCode) << Printable(first);
        results = WaitForWorkingCopies();
    }
    // The copy reported before the first process ended; one still ending ends with the same result.
    for (DWORD result : results)
        EXPECT_EQ(result, SiteBusyResult);
    const testsupport::MachineSnapshot after =
        testsupport::MachineSnapshot::Take(testsupport::SnapshotAreas::Default());
    // The refused copy schedules only its own deletion.
    EXPECT_EQ(installed.Diff(after, {L"*Session Manager : PendingFileRenameOperations*"}), "");
    ExpectSharedStateFor({LabSite});

    const std::wstring installDir = UninstallValue(LabSite, L"InstallDir").value_or(L"");
    const ProcessResult removal = StartUninstallAsAdministrator(LabSite);
    EXPECT_EQ(removal.exitCode, RemovedCode) << Printable(removal);
    EXPECT_FALSE(UninstallEntryExists(LabSite)) << "gone when the first process ends";
    // The copy may still be removing uninst.exe and the folder.
    results = WaitForWorkingCopies();
    for (DWORD result : results)
        EXPECT_EQ(result & ~RestartRequiredResult, 0u);
    EXPECT_TRUE(WaitUntilGone(installDir));
    ExpectSharedStateFor({});
}
