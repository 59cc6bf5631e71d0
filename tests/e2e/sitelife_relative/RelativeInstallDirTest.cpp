// A site installed with a relative -installDir lands in the folder the installer was started in, and its
// uninstall entry removes all of it: files, service, COM class and the entry itself.
#include <gtest/gtest.h>

#include <windows.h>

#include "testsupport/ProcessRunner.h"
#include "tests/e2e/sitelife/SiteMachine.h"

using namespace sitelife;

TEST(RelativeInstallDir, TheUninstallEntryRemovesEverythingItInstalled)
{
    const std::wstring startFolder = L"C:\\TnRelativeStart";
    // CreateDirectoryW also fails for a folder that exists, so the test needs a machine where this
    // one is absent.
    ASSERT_TRUE(CreateDirectoryW(startFolder.c_str(), nullptr));
    // The expected folder has no trailing backslash although the option passed below ends in one.
    const std::wstring installDir = startFolder + L"\\sites\\" + LabSite;

    testsupport::ProcessOptions options;
    options.timeoutMs = RunTimeoutMs;
    // The relative option is resolved against this folder, so the run needs process options that
    // carry it.
    options.workingDir = startFolder;
    // With -startService the service is running when the uninstallation begins, so the removal has
    // to cope with a live service as well.
    const ProcessResult install = testsupport::RunCaptured(
        testsupport::QuoteArgument(testsupport::TestEnv::InstallerPath()) + L" -acceptEULA -startService " +
            testsupport::QuoteArgument(L"-installDir=sites\\" + LabSite + L"\\"),
        options);
    ASSERT_EQ(install.exitCode, RestartRecommended) << Printable(install);
    ASSERT_TRUE(HasLine(install, CompletionLine())) << Printable(install);

    // Everything the installation recorded names the absolute folder.
    EXPECT_EQ(UninstallValue(LabSite, L"InstallDir").value_or(L""), installDir);
    const std::wstring commands = UninstallValue(LabSite, L"UninstallParam").value_or(L"");
    EXPECT_NE(commands.find(L"\"-delFile=" + installDir + L"\\uninst.exe\""), std::wstring::npos) << commands;
    // A relative path left in the recorded commands would depend on the folder the uninstaller is
    // started in.
    EXPECT_EQ(commands.find(L"=sites\\"), std::wstring::npos) << commands;
    // These three are assertions because the checks for absence at the end prove nothing unless
    // the program, the service and the class were there before.
    ASSERT_TRUE(PathExists(installDir + L"\\TnSshServer.exe"));
    ASSERT_EQ(ServiceState(ServiceNameOf(LabSite)), static_cast<DWORD>(SERVICE_RUNNING));
    ASSERT_TRUE(ClassRegisteredFor(installDir + L"\\TssCfgManip.exe"));

    const UninstallRun removal = RunUninstallEntry(LabSite);
    ASSERT_FALSE(removal.process.timedOut) << Printable(removal.process);
    // This bit in the exit code announces that the real result arrives separately. Without it no
    // arrival is demanded, but the result has to be 0 either way.
    if (removal.exitCode & ResultFollows)
    {
        EXPECT_TRUE(removal.resultArrived) << Printable(removal.process);
    }
    EXPECT_EQ(removal.result, 0u) << Printable(removal.process);

    EXPECT_FALSE(UninstallEntryExists(LabSite));
    // Checked without waiting, so the folder must already be gone when RunUninstallEntry returns.
    EXPECT_FALSE(PathExists(installDir));
    EXPECT_EQ(ServiceState(ServiceNameOf(LabSite)), 0u);
    EXPECT_FALSE(ClassRegisteredFor(installDir + L"\\TssCfgManip.exe"));
    EXPECT_FALSE(MachineKeyExists(L"SOFTWARE\\Tandrel\\" + ServiceNameOf(LabSite)));
}
