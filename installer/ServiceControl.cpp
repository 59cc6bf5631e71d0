/*
 * Queries and starts services through the service control manager, and detects an open control
 * panel by its mutex or window. Each service handle is opened with just the right its next call
 * needs. Failed service calls raise SystemError, whereas the control panel check treats a failed
 * lookup as not found.
 */
#include "installer/ServiceControl.h"

#include <windows.h>
#include <string>

#include "foundation/CallNames.h"
#include "foundation/WException.h"
#include "winsys/UniqueHandle.h"
#include "core/SiteInfo.h"
#include "core/SiteNames.h"

namespace {
// Also the name of an OpenServiceW failure: the service checks name both calls OpenSCManager().
constexpr std::wstring_view OpenManagerCall = OpenSCManagerCall;
constexpr std::wstring_view LocalNamespace = L"Local\\";
// This is the window class of standard Windows dialogs, shared by many programs, so the title has
// to identify the control panel.
constexpr const wchar_t* DialogClassName = L"#32770";

SC_HANDLE OpenManager()
{
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager)
        throw SystemError(std::wstring(OpenManagerCall), GetLastError());
    return manager;
}
} // namespace

bool IsServiceRunning(std::wstring_view serviceName)
{
    const Ravix::UniqueServiceHandle manager(OpenManager());
    const std::wstring name(serviceName);
    const Ravix::UniqueServiceHandle service(OpenServiceW(manager.get(), name.c_str(), SERVICE_QUERY_STATUS));
    if (!service)
    {
        // A service that does not exist is an ordinary answer, not running; other errors, such as
        // denied access, are raised.
        const DWORD error = GetLastError();
        if (error == ERROR_SERVICE_DOES_NOT_EXIST)
            return false;
        throw SystemError(std::wstring(OpenManagerCall), error);
    }
    SERVICE_STATUS status{};
    if (!QueryServiceStatus(service.get(), &status))
        throw SystemError(QueryServiceStatusCall, GetLastError());
    return status.dwCurrentState == SERVICE_RUNNING;
}

bool IsControlPanelOpen(std::wstring_view siteName)
{
    const std::wstring title = ControlPanelTitle(siteName);
    const std::wstring mutexName = std::wstring(LocalNamespace) + title;
    if (const Ravix::UniqueHandle mutex{OpenMutexW(SYNCHRONIZE, FALSE, mutexName.c_str())})
    {
        return true;
    }
    return FindWindowW(DialogClassName, title.c_str()) != nullptr;
}

void StartSiteService()
{
    const Ravix::UniqueServiceHandle manager(OpenManager());
    const Ravix::UniqueServiceHandle service(
        OpenServiceW(manager.get(), SelectedSite().ServiceName().c_str(), SERVICE_START));
    if (!service)
        throw SystemError(std::wstring(OpenManagerCall), GetLastError());
    // A service that is already running makes StartServiceW fail, so that case raises too.
    if (!StartServiceW(service.get(), 0, nullptr))
        throw SystemError(StartServiceCall, GetLastError());
}
