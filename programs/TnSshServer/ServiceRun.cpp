/*
 * Runs the process as a single service whose work is to wait for a stop event. The dispatcher call
 * blocks the calling thread and has ServiceMain run on another; ControlHandler sets the event that
 * ServiceMain waits on. The threads share the global service state, whose name must be set before
 * the dispatcher starts.
 */
#include "programs/TnSshServer/ServiceRun.h"

#include <windows.h>

#include "foundation/CallNames.h"
#include "foundation/WException.h"
#include "winsys/UniqueHandle.h"

namespace {

// The one service of this process; the service control manager calls back without a context for ServiceMain.
struct ServiceState
{
    std::wstring name;
    SERVICE_STATUS_HANDLE statusHandle = nullptr;
    Ravix::UniqueHandle stopEvent;
    DWORD checkPoint = 0;
};
ServiceState service;

void Report(DWORD state, DWORD exitCode = NO_ERROR, DWORD waitHint = 0)
{
    SERVICE_STATUS status{};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    // Stop and shutdown are accepted only while running, by which time the stop event exists.
    status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
    status.dwWin32ExitCode = exitCode;
    status.dwWaitHint = waitHint;
    // Pending states get a rising check point, 1 for the start and then 2 for the first stop
    // request; settled states report 0.
    status.dwCheckPoint = (state == SERVICE_RUNNING || state == SERVICE_STOPPED) ? 0 : ++service.checkPoint;
    SetServiceStatus(service.statusHandle, &status);
}

DWORD WINAPI ControlHandler(DWORD control, DWORD, LPVOID, LPVOID)
{
    switch (control)
    {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
        // The pending state is reported before the event is set; otherwise ServiceMain could
        // report STOPPED first and have it overwritten by STOP_PENDING.
        Report(SERVICE_STOP_PENDING, NO_ERROR, 5000);
        SetEvent(service.stopEvent.get());
        return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
        return NO_ERROR;
    }
    return ERROR_CALL_NOT_IMPLEMENTED;
}

void WINAPI ServiceMain(DWORD, LPWSTR*)
{
    service.statusHandle = RegisterServiceCtrlHandlerExW(service.name.c_str(), ControlHandler, nullptr);
    if (!service.statusHandle)
        return;
    Report(SERVICE_START_PENDING, NO_ERROR, 3000);
    service.stopEvent.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!service.stopEvent)
    {
        Report(SERVICE_STOPPED, GetLastError());
        return;
    }
    Report(SERVICE_RUNNING);
    WaitForSingleObject(service.stopEvent.get(), INFINITE);
    service.stopEvent.reset();
    Report(SERVICE_STOPPED);
}

} // namespace

DispatchResult RunAsService(const std::wstring& serviceName)
{
    service.name = serviceName;
    // The dispatcher finds the end of the table by its null entry.
    SERVICE_TABLE_ENTRYW table[] = {{service.name.data(), ServiceMain}, {nullptr, nullptr}};
    if (StartServiceCtrlDispatcherW(table))
        return DispatchResult::Ran;
    const DWORD error = GetLastError();
    if (error == ERROR_FAILED_SERVICE_CONTROLLER_CONNECT)
        return DispatchResult::NotStartedByServiceManager;
    throw SystemError(StartServiceCtrlDispatcherCall, error);
}
