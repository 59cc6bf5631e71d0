// Two installations of one site started at the same moment, several times on purpose: the second waits
// for the first (and then reinstalls the site) or ends with 107; either way one site is installed, intact,
// counted once, and nothing of it is queued for deletion at restart.
#include <gtest/gtest.h>

#include <windows.h>

#include "tests/e2e/faults/FaultMachine.h"

using namespace faults;

namespace {

constexpr int Rounds = 6;

} // namespace

TEST(InstallRace, TwoInstallationsOfOneSiteLeaveOneIntactSite)
{
    const std::wstring installDir = ProgramFilesPath() + L"\\" + LabSite;
    for (int round = 1; round <= Rounds; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        const auto runs =
            AtOnce<ProcessResult>([] { return InstallSite(L"-site=Lab"); }, [] { return InstallSite(L"-site=Lab"); });
        for (const ProcessResult* run : {&runs.first, &runs.second})
            EXPECT_TRUE(run->exitCode == RestartRecommended || run->exitCode == 107u) << Printable(*run);
        EXPECT_TRUE(runs.first.exitCode == RestartRecommended || runs.second.exitCode == RestartRecommended);

        ExpectSharedStateFor({LabSite});
        EXPECT_EQ(UninstallValue(LabSite, L"InstallDir").value_or(L""), installDir);
        EXPECT_EQ(Utf8(PendingBelow(installDir)), "");
        for (const wchar_t* file : {L"uninst.exe", L"TssCfgManip.exe", L"TssCtrl.exe", L"pelvarh.dir"})
            EXPECT_TRUE(PathExists(installDir + L"\\" + file)) << testing::PrintToString(file);

        RemoveSite(LabSite);
        ExpectSharedStateFor({});
        EXPECT_FALSE(PathExists(installDir));
        if (HasFailure())
            break; // the next round would not start from a machine without sites
    }
}
