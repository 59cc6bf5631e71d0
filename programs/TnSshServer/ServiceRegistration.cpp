/*
 * Adds and removes one site's entry in the service database, keyed by the service name of the
 * identity passed in. Both entry points open the manager with the rights they need and obtain the
 * service handle through it. Registration can be repeated for the same site, and removal stops the
 * service before deleting it.
 */
#include "programs/TnSshServer/ServiceRegistration.h"

#include <windows.h>

#include "foundation/CallNames.h"
#include "foundation/WException.h"
#include "winsys/CommandLineArgument.h"
#include "programs/TnSshServer/ServiceHandle.h"

namespace {

constexpr wchar_t ServiceDescription[] = L"Accepts SSH2 connections for this Tandrel SSH Server site.";
constexpr DWORD StopWaitMs = 30000;
constexpr DWORD StopPollMs = 100;

std::wstring ServiceCommandLine(const ServiceIdentity& identity)
{
    // Quotes are forced because an unquoted service path with spaces can be resolved to a shorter
    // one, such as C:\Program.exe for a file below C:\Program Files.
    return QuoteArgument(identity.executable, Quoting::Always);
}

ServiceHandle OpenManager(DWORD access)
{
    ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, access));
    if (!manager)
        throw SystemError(OpenSCManagerCall, GetLastError());
    return manager;
}

void SetDescription(SC_HANDLE service)
{
    // The structure wants a writable pointer, though the call only reads the text.
    SERVICE_DESCRIPTIONW description{const_cast<wchar_t*>(ServiceDescription)};
    ChangeServiceConfig2W(service, SERVICE_CONFIG_DESCRIPTION, &description);
}

void StopAndWait(SC_HANDLE service)
{
    SERVICE_STATUS status{};
    if (!QueryServiceStatus(service, &status))
        throw SystemError(QueryServiceStatusCall, GetLastError());
    if (status.dwCurrentState == SERVICE_STOPPED)
        return;
    // A service that is already stopping gets no second stop request and goes straight to the
    // wait.
    if (status.dwCurrentState != SERVICE_STOP_PENDING && !ControlService(service, SERVICE_CONTROL_STOP, &status))
    {
        const DWORD error = GetLastError();
        // The service can end by itself between the query and the stop request, which counts as
        // stopped.
        if (error != ERROR_SERVICE_NOT_ACTIVE)
            throw SystemError(ControlServiceCall, error);
        return;
    }
    // Polls at most 30000 / 100 = 300 times; time spent in the queries is not counted, so the real
    // wait can be a little longer.
    for (DWORD waited = 0; waited < StopWaitMs; waited += StopPollMs)
    {
        if (!QueryServiceStatus(service, &status))
            throw SystemError(QueryServiceStatusCall, GetLastError());
        if (status.dwCurrentState == SERVICE_STOPPED)
            return;
        Sleep(StopPollMs);
    }
    throw SystemError(ControlServiceCall, ERROR_SERVICE_REQUEST_TIMEOUT);
}

} // namespace

void CreateSiteService(const ServiceIdentity& identity)
{
    const ServiceHandle manager = OpenManager(SC_MANAGER_CONNECT | SC_MANAGER_CREATE_SERVICE);
    const std::wstring commandLine = ServiceCommandLine(identity);
    ServiceHandle service(CreateServiceW(manager.get(), identity.serviceName.c_str(), identity.displayName.c_str(),
                                         SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START,
                                         SERVICE_ERROR_NORMAL, commandLine.c_str(), nullptr, nullptr, nullptr, nullptr,
                                         nullptr));
    if (!service)
    {
        const DWORD error = GetLastError();
        // An existing name is no failure: the service is opened and reconfigured, so a moved
        // executable gets its new path.
        if (error != ERROR_SERVICE_EXISTS)
            throw SystemError(CreateServiceCall, error);
        service.reset(OpenServiceW(manager.get(), identity.serviceName.c_str(), SERVICE_ALL_ACCESS));
        if (!service)
            throw SystemError(OpenServiceCall, GetLastError());
        // The null arguments leave the load order group, dependencies, account and password as
        // they are.
        if (!ChangeServiceConfigW(service.get(), SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                                  commandLine.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                  identity.displayName.c_str()))
            throw SystemError(ChangeServiceConfigCall, GetLastError());
    }
    SetDescription(service.get());
}

void RemoveSiteService(const ServiceIdentity& identity)
{
    const ServiceHandle manager = OpenManager(SC_MANAGER_CONNECT);
    const ServiceHandle service(
        OpenServiceW(manager.get(), identity.serviceName.c_str(), DELETE | SERVICE_STOP | SERVICE_QUERY_STATUS));
    if (!service)
    {
        const DWORD error = GetLastError();
        if (error == ERROR_SERVICE_DOES_NOT_EXIST)
            return;
        throw SystemError(OpenServiceCall, error);
    }
    StopAndWait(service.get());
    // A service already marked for deletion disappears once it is stopped and its last handle is
    // closed, so it counts as removed.
    if (!DeleteService(service.get()) && GetLastError() != ERROR_SERVICE_MARKED_FOR_DELETE)
        throw SystemError(DeleteServiceCall, GetLastError());
}
