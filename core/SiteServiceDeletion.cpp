/*
 * Removes a site's service directly through the service control manager, but only after proving
 * that the service belongs to the site. The registered command line is read, reduced to its
 * program, made absolute and compared with the site's folder, which is made absolute the same way.
 * A mismatch or a raised error becomes a printed line and the outcome Remains, so callers act on
 * the outcome instead of catching a WException.
 */
#include "core/SiteServiceDeletion.h"

#include <windows.h>

#include <vector>

#include "foundation/CallNames.h"
#include "foundation/Console.h"
#include "foundation/WException.h"
#include "winsys/UniqueHandle.h"

using namespace ServiceDeletionText;

namespace {

// Falls back to the path as given when Windows cannot resolve it, so the comparison then runs on
// the unresolved text.
std::wstring FullPath(const std::wstring& path)
{
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return path;
    std::vector<wchar_t> buffer(needed + 1);
    const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    // On success the length excludes the terminating null; a value that reaches the buffer size
    // means the path did not fit.
    return length == 0 || length >= buffer.size() ? path : std::wstring(buffer.data(), length);
}

std::wstring WithoutTrailingBackslashes(std::wstring path)
{
    // Stopping at three characters keeps the backslash of a drive root such as "C:\".
    while (path.size() > 3 && path.back() == L'\\')
        path.pop_back();
    return path;
}

std::wstring ImagePathOf(SC_HANDLE service)
{
    DWORD needed = 0;
    // This call is meant to fail: without a buffer it only reports the size needed, so any error
    // but ERROR_INSUFFICIENT_BUFFER is a real failure.
    QueryServiceConfigW(service, nullptr, 0, &needed);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0)
        throw SystemError(QueryServiceConfigCall, GetLastError());
    std::vector<BYTE> buffer(needed);
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    if (!QueryServiceConfigW(service, config, needed, &needed))
        throw SystemError(QueryServiceConfigCall, GetLastError());
    // The string lies inside the buffer, so it must be copied before the buffer goes.
    return config->lpBinaryPathName ? std::wstring(config->lpBinaryPathName) : std::wstring();
}

void PrintRemains(const std::wstring& serviceName, const std::wstring& reason)
{
    PrintLine(std::wstring(Remains) + serviceName + std::wstring(RemainsEnd) + reason);
}

} // namespace

std::wstring ProgramOfCommandLine(std::wstring_view commandLine)
{
    const size_t start = commandLine.find_first_not_of(L' ');
    if (start == std::wstring_view::npos)
        return {};
    commandLine.remove_prefix(start);
    if (commandLine.front() == L'"')
    {
        // "C:\A B\s.exe" -x in quotes like these yields C:\A B\s.exe; without a closing quote the
        // whole rest is taken.
        const size_t close = commandLine.find(L'"', 1);
        return std::wstring(
            commandLine.substr(1, close == std::wstring_view::npos ? std::wstring_view::npos : close - 1));
    }
    return std::wstring(commandLine.substr(0, commandLine.find(L' ')));
}

bool PathLiesIn(const std::wstring& path, const std::wstring& folder)
{
    // The closing backslash keeps C:\Site from matching C:\Site2\s.exe, and the size test demands
    // something after it.
    const std::wstring inside = WithoutTrailingBackslashes(folder) + L"\\";
    return path.size() > inside.size() && _wcsnicmp(path.c_str(), inside.c_str(), inside.size()) == 0;
}

bool ServiceExists(const std::wstring& serviceName)
{
    const Ravix::UniqueServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager)
        return true;
    const Ravix::UniqueServiceHandle service(OpenServiceW(manager.get(), serviceName.c_str(), SERVICE_QUERY_STATUS));
    return service || GetLastError() != ERROR_SERVICE_DOES_NOT_EXIST;
}

ServiceDeletionOutcome DeleteSiteService(const std::wstring& serviceName, const std::wstring& siteFolder)
{
    try
    {
        const Ravix::UniqueServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
        if (!manager)
            throw SystemError(OpenSCManagerCall, GetLastError());
        // One handle carries both rights, so the service whose configuration is checked is the one
        // deleted.
        const Ravix::UniqueServiceHandle service(
            OpenServiceW(manager.get(), serviceName.c_str(), SERVICE_QUERY_CONFIG | DELETE));
        if (!service)
        {
            const DWORD error = GetLastError();
            if (error == ERROR_SERVICE_DOES_NOT_EXIST)
                return ServiceDeletionOutcome::Absent;
            throw SystemError(OpenServiceCall, error);
        }
        const std::wstring program = FullPath(ProgramOfCommandLine(ImagePathOf(service.get())));
        const std::wstring folder = FullPath(siteFolder);
        if (!PathLiesIn(program, folder))
        {
            PrintRemains(serviceName,
                         std::wstring(NotInFolder) + WithoutTrailingBackslashes(folder) + std::wstring(Close));
            return ServiceDeletionOutcome::Remains;
        }
        PrintLine(std::wstring(Deleting) + serviceName + std::wstring(DeletingEnd));
        // A service already marked for deletion counts as Deleted, since it disappears once its
        // last handles close.
        if (!DeleteService(service.get()) && GetLastError() != ERROR_SERVICE_MARKED_FOR_DELETE)
            throw SystemError(DeleteServiceCall, GetLastError());
        return ServiceDeletionOutcome::Deleted;
    }
    catch (const WException& failure)
    {
        PrintRemains(serviceName, std::wstring(failure.Description()));
        return ServiceDeletionOutcome::Remains;
    }
}
