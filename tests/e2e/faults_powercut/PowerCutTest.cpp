// A power cut that takes the registry with it, right after an installation: the files are on the disk, the
// uninstall entry, the service and the journal may be gone. The same command then installs the site again
// (the files it finds are the package's own, no conflict), and removing the site leaves no folder behind.
// The cut is Wine's: the prefix's wineserver is killed (-k9) and loses every registry change since it last
// saved its registry, flushed or not. Windows keeps what was flushed: this models a worse machine than Windows.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <cstdio>

#include "testsupport/Restart.h"
#include "tests/e2e/faults/FaultMachine.h"

using namespace faults;

namespace {

std::wstring ProgramMenuFolderOf(const std::wstring& site)
{
    wchar_t path[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, path);
    return std::wstring(path) + L"\\" + site;
}

} // namespace

TEST(PowerCut, TheSameCommandInstallsAfterTheRegistryWasLostAndTheRemovalLeavesNoFolder)
{
    if (testsupport::RestartPhase() == 0)
    {
        const ProcessResult install = InstallSite(L"-site=Lab");
        ASSERT_EQ(install.exitCode, RestartRecommended) << Printable(install);
        ASSERT_TRUE(PathExists(LabDir() + L"\\TnSshServer.exe"));
        testsupport::RequestPowerCutAndRerun();
    }

    // What the cut took depends on when Wine last saved the registry; every case must end the same way.
    std::printf("after the power cut: uninstall entry %s, journal %s\n",
                UninstallEntryExists(LabSite) ? "kept" : "lost",
                MachineKeyExists(RunJournalKeyPath(ServiceNameOf(LabSite))) ? "present" : "absent");
    EXPECT_TRUE(PathExists(LabDir() + L"\\TnSshServer.exe"));

    const ProcessResult again = InstallSite(L"-site=Lab");
    EXPECT_LT(again.exitCode, 100u) << Printable(again);
    EXPECT_EQ(again.exitCode & ~RestartRecommended, 0u) << Printable(again);
    EXPECT_TRUE(HasLine(again, CompletionLine())) << Printable(again);
    ExpectSharedStateFor({LabSite});

    RemoveSite(LabSite);
    EXPECT_FALSE(PathExists(LabDir())) << "the site's folder was left";
    EXPECT_FALSE(PathExists(ProgramMenuFolderOf(LabSite))) << "the program-menu folder was left";
    ExpectSharedStateFor({});
}
