// One site installed and removed twenty times after a first time: nothing accumulates. Before the restart only the
// uninstallers' own copies in the temporary folder remain, each scheduled for deletion; after it nothing
// of any run is left, and the machine is as it was before the first one.
#include <gtest/gtest.h>

#include <windows.h>

#include "testsupport/MachineRead.h"
#include "testsupport/Restart.h"
#include "testsupport/TempDir.h"
#include "tests/e2e/faults/FaultMachine.h"

using namespace faults;

namespace {

constexpr int Rounds = 20;
const std::wstring StateFile = L"C:\\TnFaultsRepeat-before.txt";

std::wstring TempFolder()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH, path);
    std::wstring folder(path, length);
    if (!folder.empty() && folder.back() == L'\\')
        folder.pop_back();
    return folder;
}

// What the product left in the temporary folder: names beginning with "Tandrel".
std::vector<std::wstring> ProductTempEntries()
{
    return testsupport::NamesIn(TempFolder(), L"Tandrel*");
}

// The paths of the pending operations (sources and targets, the empty targets of deletions left out).
std::vector<std::wstring> PendingPaths()
{
    std::vector<std::wstring> paths;
    for (const std::wstring& element : testsupport::PendingFileRenameOperations())
        if (!element.empty())
            paths.push_back(element);
    return paths;
}

void InstallAndRemove(int round)
{
    SCOPED_TRACE("round " + std::to_string(round));
    const ProcessResult install = InstallSite(L"-site=Lab");
    ASSERT_EQ(install.exitCode, RestartRecommended) << Printable(install);
    ExpectSharedStateFor({LabSite});
    RemoveSite(LabSite);
    WaitForWorkingCopies();
    ExpectSharedStateFor({});
}

} // namespace

TEST(Repeat, TwentyInstallationsAndRemovalsLeaveNothingBehind)
{
    if (testsupport::RestartPhase() == 0)
    {
        // The first installation creates the product key and the shared count, which stay on purpose.
        InstallAndRemove(0);
        WaitForWorkingCopies();
        const testsupport::MachineSnapshot before =
            testsupport::MachineSnapshot::Take(testsupport::SnapshotAreas::Default());
        testsupport::WriteFileBytes(StateFile, before.Serialize());
        const std::vector<std::wstring> pendingBefore = PendingPaths();
        for (int round = 1; round <= Rounds && !HasFailure(); ++round)
            InstallAndRemove(round);

        const testsupport::MachineSnapshot after =
            testsupport::MachineSnapshot::Take(testsupport::SnapshotAreas::Default());
        EXPECT_EQ(before.Diff(after, AfterRemovalExclusions), "");
        // Waiting for the restart: only copies of the uninstaller in the temporary folder, each scheduled.
        const std::wstring temp = TempFolder();
        size_t scheduled = 0;
        for (const std::wstring& path : PendingPaths())
        {
            if (std::find(pendingBefore.begin(), pendingBefore.end(), path) != pendingBefore.end())
                continue;
            ++scheduled;
            EXPECT_EQ(_wcsnicmp(path.c_str() + 4, temp.c_str(), temp.size()), 0)
                << std::string(path.begin(), path.end());
        }
        // Per removal at most the working copy and its folder.
        EXPECT_LE(scheduled, static_cast<size_t>(2 * Rounds));
        for (const std::wstring& name : ProductTempEntries())
        {
            const std::wstring scheduledForm = L"\\??\\" + temp + L"\\" + name;
            const std::vector<std::wstring> pending = PendingPaths();
            EXPECT_TRUE(
                std::any_of(pending.begin(), pending.end(),
                            [&](const std::wstring& p) { return _wcsicmp(p.c_str(), scheduledForm.c_str()) == 0; }))
                << std::string(name.begin(), name.end()) << " is not scheduled for deletion";
        }
        testsupport::RequestRestartAndRerun();
    }

    EXPECT_EQ(ProductTempEntries(), std::vector<std::wstring>{});
    for (const std::wstring& path : PendingPaths())
        EXPECT_EQ(path.find(L"Tandrel"), std::wstring::npos) << std::string(path.begin(), path.end());
    const testsupport::MachineSnapshot before = testsupport::MachineSnapshot::Parse(testsupport::ContentOf(StateFile));
    const testsupport::MachineSnapshot after =
        testsupport::MachineSnapshot::Take(testsupport::SnapshotAreas::Default());
    // The pending operations were looked at above; the first run's were in the snapshot already.
    EXPECT_EQ(before.Diff(after, AfterRemovalExclusions), "");
    // And after the restart the site installs and goes as before.
    InstallAndRemove(Rounds + 1);
}
