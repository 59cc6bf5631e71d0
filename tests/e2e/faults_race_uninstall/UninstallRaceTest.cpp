// Two uninstallations of one site started at the same moment by an administrator, while another site stays
// installed, several times on purpose: the site is removed once, the other site keeps the shared
// authentication package ("RefCount" 1, listed, its file in place) and everything of its own.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "tests/e2e/faults/FaultMachine.h"

using namespace faults;

namespace {

constexpr int Rounds = 6;

}  // namespace

TEST(UninstallRace, TwoUninstallationsOfOneSiteLeaveTheOtherSiteIntact)
{
    ASSERT_EQ(InstallSite(L"-defaultSite").exitCode, RestartRecommended);
    for (int round = 1; round <= Rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(InstallSite(L"-site=Lab").exitCode, RestartRecommended);
        ExpectSharedStateFor({DefaultSite, LabSite});
        const std::wstring labDir = UninstallValue(LabSite, L"InstallDir").value_or(L"");

        const auto firsts = AtOnce<ProcessResult>([] { return StartUninstallAsAdministrator(LabSite); },
                                                  [] { return StartUninstallAsAdministrator(LabSite); });
        std::vector<DWORD> results = WaitForWorkingCopies();
        for (const ProcessResult* first : {&firsts.first, &firsts.second}) {
            if (first->exitCode == ResultFollows)
                continue;
            // The entry was gone when this one looked: nothing to hand to a working copy.
            EXPECT_EQ(first->exitCode, LoadingFailedResult) << Printable(*first);
            results.push_back(first->exitCode);
        }
        ASSERT_EQ(results.size(), 2u);
        std::sort(results.begin(), results.end());
        EXPECT_EQ(results[0] & ~RestartRequiredResult, 0u) << results[0];
        EXPECT_EQ(results[1], LoadingFailedResult) << results[1];

        EXPECT_TRUE(WaitUntilGone(labDir));
        EXPECT_FALSE(UninstallEntryExists(LabSite));
        EXPECT_EQ(ServiceState(ServiceNameOf(LabSite)), 0u);
        ExpectSharedStateFor({DefaultSite});
        if (HasFailure())
            break;
    }
    RemoveSite(DefaultSite);
    ExpectSharedStateFor({});
}
