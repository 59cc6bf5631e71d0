// Two installations of different sites started at the same moment: the shared authentication package's
// mutex and guarded list keep them apart, so both succeed, the count ends at 2 and the list names the
// package once. A few rounds, each from a machine without sites (both removed again).
#include <gtest/gtest.h>

#include <windows.h>

#include <future>
#include <thread>

#include "testsupport/AtOnce.h"
#include "tests/e2e/sitelife/SiteMachine.h"

using namespace sitelife;

namespace {

constexpr int Rounds = 3;

struct Pair
{
    ProcessResult first, second;
};

// Both installers start when both threads are ready.
Pair InstallBothAtOnce(const std::wstring& firstOption, const std::wstring& secondOption)
{
    const auto [first, second] = testsupport::AtOnce<ProcessResult>([&] { return InstallSite(firstOption); },
                                                                    [&] { return InstallSite(secondOption); });
    return {first, second};
}

void Remove(const std::wstring& site)
{
    const std::wstring installDir = UninstallValue(site, L"InstallDir").value_or(L"");
    const UninstallRun removal = RunUninstallEntry(site);
    EXPECT_EQ(removal.result, 0u) << Printable(removal.process);
    EXPECT_TRUE(WaitUntilGone(installDir));
    EXPECT_FALSE(UninstallEntryExists(site));
}

} // namespace

TEST(ConcurrentInstallations, BothSucceedAndShareThePackageOnce)
{
    for (int round = 1; round <= Rounds; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        const Pair runs = InstallBothAtOnce(L"-defaultSite", L"-site=Lab");
        EXPECT_EQ(runs.first.exitCode, RestartRecommended) << Printable(runs.first);
        EXPECT_EQ(runs.second.exitCode, RestartRecommended) << Printable(runs.second);
        EXPECT_TRUE(HasLine(runs.first, CompletionLine())) << Printable(runs.first);
        EXPECT_TRUE(HasLine(runs.second, CompletionLine())) << Printable(runs.second);
        EXPECT_EQ(RefCount(), std::optional<DWORD>(2));
        EXPECT_EQ(TnLsaListings(), 1u);
        EXPECT_TRUE(PathExists(InstalledTnLsaPath()));
        EXPECT_NE(ServiceState(ServiceNameOf(DefaultSite)), 0u);
        EXPECT_NE(ServiceState(ServiceNameOf(LabSite)), 0u);

        Remove(DefaultSite);
        Remove(LabSite);
        EXPECT_EQ(RefCount(), std::optional<DWORD>(0));
        EXPECT_EQ(TnLsaListings(), 0u);
        EXPECT_FALSE(PathExists(InstalledTnLsaPath()));
        if (HasFailure())
            break; // the next round would not start from a machine without sites
    }
}
