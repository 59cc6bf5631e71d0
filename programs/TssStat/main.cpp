// TssStat.exe: prints the state of the site's service.
//   TssStat [service name]   the site named by this program's folder when no name is given
// Exit code 0 when the service runs, 1 when it exists but does not run, 2 when it cannot be asked.
#include <windows.h>

#include <string>
#include <string_view>

#include "foundation/Console.h"
#include "foundation/WindowsErrorText.h"
#include "core/SiteNames.h"
#include "programs/common/OwnExecutable.h"
#include "programs/common/ServiceStateWord.h"
#include "programs/TnSshServer/ServiceHandle.h"

namespace {

constexpr int Running = 0;
constexpr int NotRunning = 1;
constexpr int Unknown = 2;
constexpr wchar_t ServiceText[] = L"Service '";
constexpr wchar_t IsText[] = L"' is ";
constexpr wchar_t CannotAskText[] = L"' cannot be queried: ";
constexpr std::wstring_view UnknownStateText = L"in an unknown state";

std::wstring_view StateName(DWORD state)
{
    const std::wstring_view word = ServiceStateWord(state);
    return word.empty() ? UnknownStateText : word;
}

int CannotAsk(const std::wstring& serviceName, DWORD error)
{
    PrintLine(ServiceText + serviceName + CannotAskText + WindowsErrorText(error));
    return Unknown;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc > 2)
        return Unknown;
    const std::wstring serviceName = argc == 2 ? std::wstring(argv[1]) : ServiceNameForSite(OwnSiteName());
    const ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager)
        return CannotAsk(serviceName, GetLastError());
    const ServiceHandle service(OpenServiceW(manager.get(), serviceName.c_str(), SERVICE_QUERY_STATUS));
    if (!service)
        return CannotAsk(serviceName, GetLastError());
    SERVICE_STATUS status{};
    if (!QueryServiceStatus(service.get(), &status))
        return CannotAsk(serviceName, GetLastError());
    PrintLine(ServiceText + serviceName + IsText + std::wstring(StateName(status.dwCurrentState)) + L".");
    return status.dwCurrentState == SERVICE_RUNNING ? Running : NotRunning;
}
