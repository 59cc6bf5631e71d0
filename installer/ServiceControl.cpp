#include "installer/ServiceControl.h"

#include <windows.h>
#include <string>

#include "foundation/WException.h"
#include "installer/SiteInfo.h"

namespace
{
constexpr std::wstring_view OpenManagerCall = L"OpenSCManager()";
constexpr std::wstring_view QueryStatusCall = L"QueryServiceStatus()";
constexpr std::wstring_view StartServiceCall = L"StartService()";
constexpr std::wstring_view ControlPanelTitleSuffix = L" Control Panel";
constexpr std::wstring_view LocalNamespace = L"Local\\";
constexpr const wchar_t* DialogClassName = L"#32770";

// A handle of the service control manager or of a service, closed at scope end.
class ServiceHandle
{
public:
    explicit ServiceHandle(SC_HANDLE handle) : handle_(handle) {}
    ~ServiceHandle()
    {
        if (handle_)
            CloseServiceHandle(handle_);
    }
    ServiceHandle(const ServiceHandle&) = delete;
    ServiceHandle& operator=(const ServiceHandle&) = delete;
    SC_HANDLE Get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    SC_HANDLE handle_;
};

SC_HANDLE OpenManager()
{
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager)
        throw SystemError(std::wstring(OpenManagerCall), GetLastError());
    return manager;
}
}

bool IsServiceRunning(std::wstring_view serviceName)
{
    const ServiceHandle manager(OpenManager());
    const std::wstring name(serviceName);
    const ServiceHandle service(OpenServiceW(manager.Get(), name.c_str(), SERVICE_QUERY_STATUS));
    if (!service)
    {
        const DWORD error = GetLastError();
        if (error == ERROR_SERVICE_DOES_NOT_EXIST)
            return false;
        throw SystemError(std::wstring(OpenManagerCall), error);
    }
    SERVICE_STATUS status{};
    if (!QueryServiceStatus(service.Get(), &status))
        throw SystemError(std::wstring(QueryStatusCall), GetLastError());
    return status.dwCurrentState == SERVICE_RUNNING;
}

std::wstring ControlPanelTitle(std::wstring_view siteName)
{
    return std::wstring(siteName) + std::wstring(ControlPanelTitleSuffix);
}

bool IsControlPanelOpen(std::wstring_view siteName)
{
    const std::wstring title = ControlPanelTitle(siteName);
    const std::wstring mutexName = std::wstring(LocalNamespace) + title;
    if (HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, mutexName.c_str()))
    {
        CloseHandle(mutex);
        return true;
    }
    return FindWindowW(DialogClassName, title.c_str()) != nullptr;
}

void StartSiteService()
{
    const ServiceHandle manager(OpenManager());
    const ServiceHandle service(OpenServiceW(manager.Get(), SelectedSite().ServiceName().c_str(), SERVICE_START));
    if (!service)
        throw SystemError(std::wstring(OpenManagerCall), GetLastError());
    if (!StartServiceW(service.Get(), 0, nullptr))
        throw SystemError(std::wstring(StartServiceCall), GetLastError());
}
