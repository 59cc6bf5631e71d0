// Two uninstallations of one site started at the same moment by an administrator, while another site stays
// installed, several times on purpose: the site is removed once, the other site keeps the shared
// authentication package ("RefCount" 1, listed, its file in place) and everything of its own. Rounds
// alternate between an administrator's removal and an installer's (with the result channel).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "tests/e2e/faults/FaultMachine.h"

using namespace faults;

namespace {

constexpr int Rounds = 6;

// One removal of the site as an administrator starts it (no result channel: the first process ends with a
// deployment tool's code once its working copy has reported), or as an installer runs an uninstaller (with
// the result channel, as RunUninstallEntry does).
struct Removal
{
    DWORD result = 0; // the result, in the protocol's values (a tool's code translated back)
    std::string text;
};

// A first process's code as the protocol's value: removed, or the site no longer there.
DWORD AsResult(DWORD toolCode)
{
    if (toolCode == RemovedCode || toolCode == RemovedRestartFinishesCode)
        return toolCode == RemovedCode ? 0 : RestartRequiredResult;
    return toolCode == NoSuchSiteCode ? LoadingFailedResult : toolCode;
}

std::vector<Removal> RemoveTwiceAtOnce(bool withResultChannel)
{
    std::vector<Removal> removals;
    if (withResultChannel)
    {
        const auto runs =
            AtOnce<UninstallRun>([] { return RunUninstallEntry(LabSite); }, [] { return RunUninstallEntry(LabSite); });
        for (const UninstallRun* run : {&runs.first, &runs.second})
            removals.push_back({run->result, Printable(run->process)});
        WaitForWorkingCopies();
        return removals;
    }
    const auto firsts = AtOnce<ProcessResult>([] { return StartUninstallAsAdministrator(LabSite); },
                                              [] { return StartUninstallAsAdministrator(LabSite); });
    // The working copies write to the first processes' output.
    const std::string output = Printable(firsts.first) + "\n" + Printable(firsts.second);
    for (const ProcessResult* first : {&firsts.first, &firsts.second})
        removals.push_back({AsResult(first->exitCode), std::to_string(first->exitCode) + ": " + output});
    WaitForWorkingCopies();
    return removals;
}

} // namespace

TEST(UninstallRace, TwoUninstallationsOfOneSiteLeaveTheOtherSiteIntact)
{
    ASSERT_EQ(InstallSite(L"-defaultSite").exitCode, RestartRecommended);
    for (int round = 1; round <= Rounds; ++round)
    {
        const bool withResultChannel = round % 2 == 0;
        SCOPED_TRACE("round " + std::to_string(round) + (withResultChannel ? ", with the result channel" : ""));
        const ProcessResult install = InstallSite(L"-site=Lab");
        ASSERT_EQ(install.exitCode, RestartRecommended) << Printable(install);
        ExpectSharedStateFor({DefaultSite, LabSite});
        const std::wstring labDir = UninstallValue(LabSite, L"InstallDir").value_or(L"");

        std::vector<Removal> removals = RemoveTwiceAtOnce(withResultChannel);
        ASSERT_EQ(removals.size(), 2u);
        std::sort(removals.begin(), removals.end(),
                  [](const Removal& a, const Removal& b) { return a.result < b.result; });
        EXPECT_EQ(removals[0].result & ~RestartRequiredResult, 0u) << removals[0].text;
        EXPECT_EQ(removals[1].result, LoadingFailedResult) << removals[1].text;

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
