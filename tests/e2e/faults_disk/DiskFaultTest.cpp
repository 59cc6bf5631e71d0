// An installation onto a drive that runs full, or that cannot be written: the run ends with its failure's
// exit code and leaves the machine as it found it, the drive included. The drives are small tmpfs file
// systems (prefix-setup.sh); where the machine does not allow mounting them, the test is skipped.
#include <gtest/gtest.h>

#include <windows.h>

#include "tests/e2e/faults/FaultMachine.h"

using namespace faults;

namespace {

struct DiskCase
{
    const char* name;
    const wchar_t* root;
    DWORD exitCode;
    const wchar_t* errorStart; // the beginning of the run's ERROR: line
};

const DiskCase DiskCases[] = {
    {"a drive that runs full", L"T:\\", 109u, L"ERROR: Writing file failed: WriteFile() failed: Windows error 112"},
    {"a read-only drive", L"U:\\", 102u, L"ERROR: "},
};

ULONGLONG FreeBytes(const wchar_t* root)
{
    ULARGE_INTEGER free{};
    GetDiskFreeSpaceExW(root, &free, nullptr, nullptr);
    return free.QuadPart;
}

} // namespace

TEST(DiskFaults, AFullOrReadOnlyTargetDriveEndsTheRunAndLeavesNothing)
{
    // A site installed already: the product key exists, so that the failed run must leave everything as is.
    ASSERT_EQ(InstallSite(L"-defaultSite").exitCode, RestartRecommended);
    for (const DiskCase& c : DiskCases)
    {
        SCOPED_TRACE(c.name);
        if (GetDriveTypeW(c.root) == DRIVE_NO_ROOT_DIR)
        {
            std::printf("SKIPPED: %s: no such drive here (prefix-setup.sh could not mount it)\n", c.name);
            continue;
        }
        testsupport::SnapshotAreas areas = testsupport::SnapshotAreas::Default();
        areas.Add(testsupport::FileArea{c.root, true, false});
        const testsupport::MachineSnapshot before = testsupport::MachineSnapshot::Take(areas);
        const ULONGLONG freeBefore = FreeBytes(c.root);

        const ProcessResult run =
            InstallSite(L"\"-installDir=" + std::wstring(c.root) + L"Tandrel SSH Server - Disk\"");
        EXPECT_EQ(run.exitCode, c.exitCode) << Printable(run);
        bool reported = false;
        for (const std::wstring& line : Lines(run))
            reported = reported || line.rfind(c.errorStart, 0) == 0;
        EXPECT_TRUE(reported) << Printable(run);

        EXPECT_EQ(before.Diff(testsupport::MachineSnapshot::Take(areas)), "");
        EXPECT_EQ(FreeBytes(c.root), freeBefore);
        ExpectSharedStateFor({DefaultSite});
    }
}
