#include "programs/TnSshServer/ServiceIdentity.h"

#include <windows.h>

#include <vector>

#include "foundation/WException.h"
#include "installer/SiteNames.h"
#include "upgrade/SiteDirectory.h"

namespace {

std::wstring OwnExecutablePath()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            throw SystemError(L"GetModuleFileName()", GetLastError());
        if (length < buffer.size())
            return std::wstring(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring FolderOf(const std::wstring& path)
{
    const size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator);
}

}  // namespace

ServiceIdentity ServiceIdentityOf(const std::wstring& executable)
{
    const std::wstring siteName = NormaliseSiteName(SiteNameFromDirectory(FolderOf(executable)));
    return {ServiceNameForSite(siteName), siteName, executable};
}

ServiceIdentity OwnServiceIdentity()
{
    return ServiceIdentityOf(OwnExecutablePath());
}
