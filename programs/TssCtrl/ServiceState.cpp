/*
 * Queries, starts and stops a site's service through the service control manager. Each call opens
 * the service afresh with just the access right it needs and closes it on return, so no handle is
 * kept between calls. Failures come back as 0 or false, without the reason.
 */
#include "programs/TssCtrl/ServiceState.h"

#include "programs/common/ServiceStateWord.h"
#include "programs/TnSshServer/ServiceHandle.h"

namespace {

ServiceHandle OpenSiteService(const std::wstring& serviceName, DWORD access)
{
    // The manager's handle may close on return; the service handle stays valid without it.
    const ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager)
        return nullptr;
    return ServiceHandle(OpenServiceW(manager.get(), serviceName.c_str(), access));
}

} // namespace

DWORD QueryServiceState(const std::wstring& serviceName)
{
    const ServiceHandle service = OpenSiteService(serviceName, SERVICE_QUERY_STATUS);
    SERVICE_STATUS status{};
    // 0 is free to mean "no state", because the SERVICE_ state values begin at 1 with
    // SERVICE_STOPPED; ServiceStateName relies on this.
    if (!service || !QueryServiceStatus(service.get(), &status))
        return 0;
    return status.dwCurrentState;
}

std::wstring_view ServiceStateName(DWORD state)
{
    if (state == 0)
        return ServiceStateText::NotInstalled;
    const std::wstring_view word = ServiceStateWord(state);
    return word.empty() ? ServiceStateText::Unknown : word;
}

bool StartSiteServiceNow(const std::wstring& serviceName)
{
    const ServiceHandle service = OpenSiteService(serviceName, SERVICE_START);
    // True means that the start was accepted, not that the service is running yet. A service that
    // already runs gives false.
    return service && StartServiceW(service.get(), 0, nullptr);
}

bool StopSiteServiceNow(const std::wstring& serviceName)
{
    const ServiceHandle service = OpenSiteService(serviceName, SERVICE_STOP);
    SERVICE_STATUS status{};
    return service && ControlService(service.get(), SERVICE_CONTROL_STOP, &status);
}
