// Installing a site over itself: the previous installation is removed by its own uninstaller first, so the
// site still holds one count of the shared authentication package, and its later removal frees it.
#include <gtest/gtest.h>

#include <windows.h>

#include "tests/e2e/sitelife/SiteMachine.h"

using namespace sitelife;

TEST(Reinstall, TheSiteKeepsOneCountAndItsRemovalFreesThePackage)
{
    const ProcessResult first = InstallSite(L"-site=Lab");
    ASSERT_EQ(first.exitCode, RestartRecommended) << Printable(first);
    ASSERT_EQ(RefCount(), std::optional<DWORD>(1));

    const ProcessResult again = InstallSite(L"-site=Lab");
    EXPECT_EQ(again.exitCode, RestartRecommended) << Printable(again);
    EXPECT_TRUE(HasLine(again, L"Uninstalling the existing " + LabSite + L" 6.31 installation")) << Printable(again);
    EXPECT_TRUE(HasLine(again, CompletionLine())) << Printable(again);
    EXPECT_EQ(RefCount(), std::optional<DWORD>(1));
    EXPECT_EQ(TnLsaListings(), 1u);
    EXPECT_TRUE(PathExists(InstalledTnLsaPath()));
    EXPECT_NE(ServiceState(ServiceNameOf(LabSite)), 0u);
    const std::wstring installDir = UninstallValue(LabSite, L"InstallDir").value_or(L"");
    EXPECT_TRUE(PathExists(installDir + L"\\TnSshServer.exe"));

    const UninstallRun removal = RunUninstallEntry(LabSite);
    EXPECT_EQ(removal.result, 0u) << Printable(removal.process);
    EXPECT_TRUE(WaitUntilGone(installDir));
    EXPECT_FALSE(UninstallEntryExists(LabSite));
    EXPECT_EQ(ServiceState(ServiceNameOf(LabSite)), 0u);
    EXPECT_EQ(RefCount(), std::optional<DWORD>(0));
    EXPECT_EQ(TnLsaListings(), 0u);
    EXPECT_FALSE(PathExists(InstalledTnLsaPath()));
}
