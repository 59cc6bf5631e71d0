// TnSshServer.exe as the site's service under Wine's service manager, and TssStat.exe reporting it.
#include <gtest/gtest.h>

#include "testsupport/TempDir.h"
#include "ProgramsFixture.h"

TEST(SiteService, RegistersRunsStopsAndUnregistersWhileTssStatReportsIt)
{
    SiteFolder site(L"Svc");
    site.Place(L"TnSshServer.exe");
    site.Place(L"TssStat.exe");
    std::string output;

    // Registration alone must leave the service stopped. The ASSERT ends the test here on failure,
    // since the later stages need the service.
    ASSERT_EQ(site.Run(L"TnSshServer.exe", L"-service"), 0u);
    EXPECT_EQ(ServiceState(site.ServiceName()), static_cast<DWORD>(SERVICE_STOPPED));
    EXPECT_EQ(site.Run(L"TssStat.exe", L"", &output), 1u);
    EXPECT_EQ(output, "Service '" + Narrow(site.ServiceName()) + "' is stopped.\r\n");

    ASSERT_TRUE(StartService(site.ServiceName()));
    // Starting is asynchronous, so the state is polled before TssStat.exe is asked; its exit code
    // then goes from 1 for stopped to 0 for running.
    EXPECT_EQ(WaitForServiceState(site.ServiceName(), SERVICE_RUNNING), static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_EQ(site.Run(L"TssStat.exe", L"", &output), 0u);
    EXPECT_EQ(output, "Service '" + Narrow(site.ServiceName()) + "' is running.\r\n");

    // Unregistering stops the running service first, then deletes it.
    EXPECT_EQ(site.Run(L"TnSshServer.exe", L"/unregserver"), 0u);
    EXPECT_EQ(ServiceState(site.ServiceName()), 0u);
    EXPECT_EQ(site.Run(L"TssStat.exe", L"", &output), 2u);
    // Searching backwards from position 0 matches only at the start, so whatever follows error
    // 1060, the code for a service that does not exist, is left open.
    EXPECT_EQ(output.rfind("Service '" + Narrow(site.ServiceName()) + "' cannot be queried: Windows error 1060", 0), 0u)
        << output;
    testsupport::RemoveTree(site.Root());
}
