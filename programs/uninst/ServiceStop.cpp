/*
 * Stops a service through the service control manager and polls until it reports SERVICE_STOPPED.
 * Returning normally means that the service is stopped or absent; every other outcome raises
 * SystemError.
 */
#include "programs/uninst/ServiceStop.h"

#include <windows.h>

#include "foundation/CallNames.h"
#include "foundation/WException.h"
#include "programs/TnSshServer/ServiceHandle.h"

namespace {
constexpr DWORD StopWaitMs = 30000;
constexpr DWORD PollMs = 100;
} // namespace

void StopService(const std::wstring& serviceName)
{
    const ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager)
        throw SystemError(OpenSCManagerCall, GetLastError());
    const ServiceHandle service(OpenServiceW(manager.get(), serviceName.c_str(), SERVICE_STOP | SERVICE_QUERY_STATUS));
    if (!service)
    {
        const DWORD error = GetLastError();
        if (error == ERROR_SERVICE_DOES_NOT_EXIST)
            return;
        throw SystemError(OpenServiceCall, error);
    }
    SERVICE_STATUS status{};
    if (!ControlService(service.get(), SERVICE_CONTROL_STOP, &status))
    {
        const DWORD error = GetLastError();
        if (error == ERROR_SERVICE_NOT_ACTIVE)
            return;
        // A service in a pending state, for example one that is already stopping, refuses the
        // control with this error, so it is only polled.
        if (error != ERROR_SERVICE_CANNOT_ACCEPT_CTRL)
            throw SystemError(ControlServiceCall, error);
    }
    // 30000 ms in steps of 100 ms gives at most 300 queries, the first without any delay. Only the
    // sleeps are counted, not the time the queries take.
    for (DWORD waited = 0; waited < StopWaitMs; waited += PollMs)
    {
        if (!QueryServiceStatus(service.get(), &status))
            throw SystemError(QueryServiceStatusCall, GetLastError());
        if (status.dwCurrentState == SERVICE_STOPPED)
            return;
        Sleep(PollMs);
    }
    throw SystemError(ControlServiceCall, ERROR_SERVICE_REQUEST_TIMEOUT);
}
