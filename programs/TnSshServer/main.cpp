// TnSshServer.exe: the server, run as the site's Windows service.
//   TnSshServer -service        registers the service of the site named by this program's folder
//   TnSshServer /unregserver    stops and removes that service
//   TnSshServer                 run by the service control manager: the service; otherwise prints its version
// Exit code 0 on success, 1 on failure (the reason is printed).
#include <windows.h>

#include <cstring>
#include <cwchar>
#include <exception>
#include <string>

#include "foundation/Console.h"
#include "foundation/WException.h"
#include "winsys/DllSearch.h"
#include "core/PackageFileNames.h"
#include "core/ProgramSwitches.h"
#include "programs/common/ProgramBanner.h"
#include "programs/TnSshServer/ServiceIdentity.h"
#include "programs/TnSshServer/ServiceRegistration.h"
#include "programs/TnSshServer/ServiceRun.h"

namespace {

constexpr wchar_t UsageText[] = L"Usage: TnSshServer [-service | /unregserver]";
constexpr wchar_t RegisteredText[] = L"' registered.";
constexpr wchar_t RemovedText[] = L"' removed.";
constexpr wchar_t ServiceText[] = L"Service '";
constexpr DWORD Failed = 1;

bool IsSwitch(std::wstring_view argument, std::wstring_view name)
{
    if (argument.empty() || (argument[0] != L'-' && argument[0] != L'/'))
        return false;
    argument.remove_prefix(1);
    return CompareStringOrdinal(argument.data(), static_cast<int>(argument.size()), name.data(),
                                static_cast<int>(name.size()), TRUE) == CSTR_EQUAL;
}

int Run(int argc, wchar_t** argv)
{
    if (argc == 2 && IsSwitch(argv[1], SwitchName(ServiceSwitch::Register)))
    {
        const ServiceIdentity identity = OwnServiceIdentity();
        CreateSiteService(identity);
        PrintLine(ServiceText + identity.serviceName + RegisteredText);
        return 0;
    }
    if (argc == 2 && IsSwitch(argv[1], SwitchName(ServiceSwitch::Unregister)))
    {
        const ServiceIdentity identity = OwnServiceIdentity();
        RemoveSiteService(identity);
        PrintLine(ServiceText + identity.serviceName + RemovedText);
        return 0;
    }
    if (argc != 1)
    {
        PrintLine(UsageText);
        return Failed;
    }
    if (RunAsService(OwnServiceIdentity().serviceName) == DispatchResult::Ran)
        return 0;
    return PrintProgramBanner(PackageFileName::Server.data());
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    Ravix::RestrictDllSearchToSystemFolder();
    try
    {
        return Run(argc, argv);
    }
    catch (const WException& e)
    {
        PrintLine(e.Description());
    }
    catch (const std::exception& e)
    {
        PrintLine(std::wstring(e.what(), e.what() + std::strlen(e.what())));
    }
    return Failed;
}
