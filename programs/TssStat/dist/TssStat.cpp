// TssStat.cpp: a sample that reports whether a Tandrel SSH Server site's service is running.
// Build: cl /EHsc TssStat.cpp advapi32.lib
// Usage: TssStat [service name]   (the default site's service is "TnSshServer",
//                                  a named site's is "TnSshServer-" followed by its site id)

#include <windows.h>

#include <cwchar>

namespace {

const wchar_t* StateText(DWORD state)
{
    switch (state)
    {
    case SERVICE_STOPPED:
        return L"stopped";
    case SERVICE_START_PENDING:
        return L"starting";
    case SERVICE_STOP_PENDING:
        return L"stopping";
    case SERVICE_RUNNING:
        return L"running";
    case SERVICE_CONTINUE_PENDING:
        return L"continuing";
    case SERVICE_PAUSE_PENDING:
        return L"pausing";
    case SERVICE_PAUSED:
        return L"paused";
    }
    return L"in an unknown state";
}

struct ServiceHandle
{
    SC_HANDLE handle;
    explicit ServiceHandle(SC_HANDLE h) : handle(h) {}
    ~ServiceHandle()
    {
        if (handle)
            CloseServiceHandle(handle);
    }
    ServiceHandle(const ServiceHandle&) = delete;
    ServiceHandle& operator=(const ServiceHandle&) = delete;
};

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const wchar_t* serviceName = argc > 1 ? argv[1] : L"TnSshServer";

    ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager.handle)
    {
        std::fwprintf(stderr, L"OpenSCManager failed: error %lu\n", GetLastError());
        return 2;
    }
    ServiceHandle service(OpenServiceW(manager.handle, serviceName, SERVICE_QUERY_STATUS));
    if (!service.handle)
    {
        std::fwprintf(stderr, L"Service %ls not found: error %lu\n", serviceName, GetLastError());
        return 2;
    }
    SERVICE_STATUS status = {};
    if (!QueryServiceStatus(service.handle, &status))
    {
        std::fwprintf(stderr, L"QueryServiceStatus failed: error %lu\n", GetLastError());
        return 2;
    }
    std::wprintf(L"Service %ls is %ls.\n", serviceName, StateText(status.dwCurrentState));
    return status.dwCurrentState == SERVICE_RUNNING ? 0 : 1;
}
