// TnSshServer.exe as the site's Windows service: -service registers it under the name its folder gives,
// the service control manager runs and stops it, /unregserver removes it.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "testsupport/ProcessRunner.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestEnv.h"

using testsupport::TestEnv;

namespace {

// A service manager handle must be released with CloseServiceHandle, not CloseHandle. unique_ptr
// skips its deleter for a null pointer, so a failed open needs no check before the handle goes out
// of scope.
struct ServiceHandleClose
{
    void operator()(SC_HANDLE handle) const { CloseServiceHandle(handle); }
};
using ServiceHandle = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, ServiceHandleClose>;

// Serves failure messages only: each code unit from 128 up becomes '?', so the result is readable
// but can't be turned back into a path.
std::string Narrow(const std::wstring& text)
{
    std::string narrow;
    for (wchar_t c : text)
        narrow.push_back(c < 128 ? static_cast<char>(c) : '?');
    return narrow;
}

// The 32-bit build is in the list on every system and comes first, so tests that need just one
// build can take front() without checking the prefix.
std::vector<std::wstring> ServerBuilds()
{
    std::vector<std::wstring> builds{TestEnv::BinDir() + L"\\programs32\\bin\\TnSshServer.exe"};
    if (TestEnv::Is64BitPrefix())
        builds.push_back(TestEnv::BinDir() + L"\\programs64\\bin\\TnSshServer.exe");
    return builds;
}

// A copy of a server build in <temp>\<folderName>\TnSshServer.exe.
class InstalledServer
{
public:
    // Each object has a temporary folder of its own, so two servers given the same folderName
    // still get different paths. A failed copy throws, so no test goes on without a program to
    // run.
    InstalledServer(const std::wstring& build, const std::wstring& folderName)
        : folder_(temp_.Join(folderName)), path_(folder_ + L"\\TnSshServer.exe")
    {
        if (!CreateDirectoryW(folder_.c_str(), nullptr) || !CopyFileW(build.c_str(), path_.c_str(), FALSE))
            throw std::runtime_error("cannot place the server in " + Narrow(folder_));
    }

    const std::wstring& Path() const { return path_; }

    testsupport::ProcessResult Run(const wchar_t* argument) const
    {
        // The path is quoted because the folder names contain spaces; the argument is appended as
        // it stands.
        return testsupport::RunCaptured(testsupport::QuoteArgument(path_) + L" " + argument);
    }

private:
    // The declaration order matters: folder_ is built from temp_, and path_ from folder_, so
    // moving one would read a member before it is constructed.
    testsupport::TempDir temp_;
    std::wstring folder_;
    std::wstring path_;
};

// Returns null both when the manager can't be reached and when the service can't be opened. The
// manager handle closes on return; the service handle stays usable without it.
ServiceHandle OpenService(const std::wstring& name, DWORD access = SERVICE_ALL_ACCESS)
{
    const ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager)
        return nullptr;
    return ServiceHandle(OpenServiceW(manager.get(), name.c_str(), access));
}

struct ServiceConfig
{
    std::wstring binaryPath;
    std::wstring displayName;
    DWORD type = 0;
};

ServiceConfig QueryConfig(SC_HANDLE service)
{
    DWORD needed = 0;
    // The call with no buffer is meant to fail and only reports the size needed; the second call
    // fills a buffer of that size.
    QueryServiceConfigW(service, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    if (!QueryServiceConfigW(service, config, needed, &needed))
        return {};
    // The two names point into buffer, so they are copied into strings before it is freed. A
    // failed query gives the empty configuration instead.
    return {config->lpBinaryPathName, config->lpDisplayName, config->dwServiceType};
}

// Polls up to 200 times, 50 ms apart, so it gives up after about 10 seconds and returns the last
// state seen, which callers compare with the wanted one. A failed query returns 0, which is no
// valid service state.
DWORD WaitForState(SC_HANDLE service, DWORD wanted)
{
    SERVICE_STATUS status{};
    for (int i = 0; i < 200; ++i)
    {
        if (!QueryServiceStatus(service, &status))
            return 0;
        if (status.dwCurrentState == wanted)
            break;
        Sleep(50);
    }
    return status.dwCurrentState;
}

// Asks only for query access, and the handle is closed before returning. Any failure to open
// counts as absence.
bool ServiceExists(const std::wstring& name)
{
    return OpenService(name, SERVICE_QUERY_STATUS) != nullptr;
}

} // namespace

TEST(TnSshServerService, RegistersUnderTheNameItsFolderGives)
{
    // The part after the hyphen becomes the suffix, without its spaces: "Lab 2" gives
    // TnSshServer-Lab2. The prefix may differ in case or be another name, as in Halvern-Old, and a
    // folder without a hyphen gets the plain name.
    const struct
    {
        const wchar_t* folder;
        const wchar_t* serviceName;
        const wchar_t* displayName;
    } cases[] = {
        {L"Tandrel SSH Server", L"TnSshServer", L"Tandrel SSH Server"},
        {L"Tandrel SSH Server - Lab 2", L"TnSshServer-Lab2", L"Tandrel SSH Server - Lab2"},
        {L"tandrel ssh server - lab", L"TnSshServer-lab", L"Tandrel SSH Server - lab"},
        {L"Halvern-Old", L"TnSshServer-Old", L"Tandrel SSH Server - Old"},
        {L"Somewhere Else", L"TnSshServer", L"Tandrel SSH Server"},
    };
    for (const std::wstring& build : ServerBuilds())
    {
        for (const auto& c : cases)
        {
            const InstalledServer server(build, c.folder);
            const testsupport::ProcessResult registration = server.Run(L"-service");
            ASSERT_EQ(registration.exitCode, 0u) << Narrow(c.folder) << ": " << registration.output;

            ServiceConfig config;
            {
                // This handle must be closed before /unregserver runs: Windows only marks a
                // deleted service while handles to it are open, and ServiceExists could still find
                // it.
                const ServiceHandle service = OpenService(c.serviceName);
                ASSERT_TRUE(service) << Narrow(c.folder) << " error " << GetLastError();
                config = QueryConfig(service.get());
            }
            EXPECT_EQ(config.binaryPath, L"\"" + server.Path() + L"\"") << Narrow(c.folder);
            EXPECT_EQ(config.displayName, c.displayName) << Narrow(c.folder);
            // The type is a set of flags, so only the own-process bit is compared.
            EXPECT_EQ(config.type & SERVICE_WIN32_OWN_PROCESS, DWORD(SERVICE_WIN32_OWN_PROCESS));

            EXPECT_EQ(server.Run(L"/unregserver").exitCode, 0u) << Narrow(c.folder);
            EXPECT_FALSE(ServiceExists(c.serviceName)) << Narrow(c.folder);
        }
    }
}

TEST(TnSshServerService, RunsUnderTheServiceManagerAndStopsCleanly)
{
    for (const std::wstring& build : ServerBuilds())
    {
        const InstalledServer server(build, L"Tandrel SSH Server - Run");
        ASSERT_EQ(server.Run(L"-service").exitCode, 0u);
        {
            const ServiceHandle service = OpenService(L"TnSshServer-Run");
            ASSERT_TRUE(service);
            ASSERT_TRUE(StartServiceW(service.get(), 0, nullptr)) << GetLastError();
            // StartServiceW returns before the service has finished starting, so the test waits
            // for the running state before it sends the stop.
            EXPECT_EQ(WaitForState(service.get(), SERVICE_RUNNING), DWORD(SERVICE_RUNNING)) << Narrow(build);

            SERVICE_STATUS status{};
            ASSERT_TRUE(ControlService(service.get(), SERVICE_CONTROL_STOP, &status)) << GetLastError();
            EXPECT_EQ(WaitForState(service.get(), SERVICE_STOPPED), DWORD(SERVICE_STOPPED)) << Narrow(build);
            // The status from ControlService dates from the stop request. The exit code is read
            // afresh once the service has stopped.
            ASSERT_TRUE(QueryServiceStatus(service.get(), &status));
            EXPECT_EQ(status.dwWin32ExitCode, DWORD(NO_ERROR));
        }
        EXPECT_EQ(server.Run(L"/unregserver").exitCode, 0u);
        EXPECT_FALSE(ServiceExists(L"TnSshServer-Run"));
    }
}

TEST(TnSshServerService, UnregisteringARunningServiceStopsItFirst)
{
    const InstalledServer server(ServerBuilds().front(), L"Tandrel SSH Server - Busy");
    ASSERT_EQ(server.Run(L"-service").exitCode, 0u);
    {
        const ServiceHandle service = OpenService(L"TnSshServer-Busy");
        ASSERT_TRUE(service);
        ASSERT_TRUE(StartServiceW(service.get(), 0, nullptr)) << GetLastError();
        // Leaving the block closes the handle but does not stop the service, so /unregserver meets
        // it still running.
        ASSERT_EQ(WaitForState(service.get(), SERVICE_RUNNING), DWORD(SERVICE_RUNNING));
    }
    const testsupport::ProcessResult removal = server.Run(L"/unregserver");
    EXPECT_EQ(removal.exitCode, 0u) << removal.output;
    EXPECT_FALSE(ServiceExists(L"TnSshServer-Busy"));
}

TEST(TnSshServerService, RegisteringAgainPointsTheServiceAtTheNewCopy)
{
    // Both copies have the same folder name under different temporary folders, so they map to one
    // service name with two paths.
    const InstalledServer first(ServerBuilds().front(), L"Tandrel SSH Server - Moved");
    const InstalledServer second(ServerBuilds().front(), L"Tandrel SSH Server - Moved");
    ASSERT_EQ(first.Run(L"-service").exitCode, 0u);
    ASSERT_EQ(second.Run(L"-service").exitCode, 0u);
    {
        const ServiceHandle service = OpenService(L"TnSshServer-Moved");
        ASSERT_TRUE(service);
        EXPECT_EQ(QueryConfig(service.get()).binaryPath, L"\"" + second.Path() + L"\"");
    }
    // One removal is enough, since both registrations share a single service entry.
    EXPECT_EQ(second.Run(L"/unregserver").exitCode, 0u);
}

TEST(TnSshServerService, RemovingAServiceThatDoesNotExistSucceeds)
{
    const InstalledServer server(ServerBuilds().front(), L"Tandrel SSH Server - Never");
    // Nothing was registered from this folder, yet removal must still report 0.
    EXPECT_EQ(server.Run(L"/unregserver").exitCode, 0u);
    EXPECT_FALSE(ServiceExists(L"TnSshServer-Never"));
}

TEST(TnSshServerService, AnUnknownSwitchFails)
{
    const InstalledServer server(ServerBuilds().front(), L"Tandrel SSH Server - Odd");
    EXPECT_EQ(server.Run(L"-bogus").exitCode, 1u);
    EXPECT_FALSE(ServiceExists(L"TnSshServer-Odd"));
}
