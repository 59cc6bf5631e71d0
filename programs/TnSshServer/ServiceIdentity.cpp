/*
 * Derives the service name and display name of a site from the folder its server executable lies
 * in.
 */
#include "programs/TnSshServer/ServiceIdentity.h"

#include "core/SiteNames.h"
#include "programs/common/OwnExecutable.h"

namespace {

std::wstring FolderOf(const std::wstring& path)
{
    // C:\Sites\Main\server.exe gives C:\Sites\Main; a path without a separator gives an empty
    // folder.
    const size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator);
}

} // namespace

ServiceIdentity ServiceIdentityOf(const std::wstring& executable)
{
    const std::wstring siteName = NormaliseSiteName(SiteNameFromDirectory(FolderOf(executable)));
    return {ServiceNameForSite(siteName), siteName, executable};
}

ServiceIdentity OwnServiceIdentity()
{
    return ServiceIdentityOf(OwnExecutablePath());
}
