#include "core/SiteNames.h"
#include <cwchar>
#include "core/InstallerState.h"
#include "core/SiteDirectory.h"

bool SiteNamesEqual(std::wstring_view a, std::wstring_view b)
{
    return a.size() == b.size() && _wcsnicmp(a.data(), b.data(), a.size()) == 0;
}

bool SiteNameStartsWith(std::wstring_view name, std::wstring_view prefix)
{
    return name.size() >= prefix.size() && _wcsnicmp(name.data(), prefix.data(), prefix.size()) == 0;
}

std::wstring ServiceNameForSite(std::wstring_view siteName)
{
    const DefaultSiteNamesRecord& names = DefaultSiteNames();
    if (SiteNameStartsWith(siteName, names.namePrefix))
        return std::wstring(NamedServicePrefix).append(siteName.substr(names.namePrefix.size()));
    if (SiteNamesEqual(siteName, names.defaultName))
        return std::wstring(DefaultServiceName);
    return std::wstring(siteName);
}

std::wstring RegisteredSiteName(const ExistingInstallations& installations)
{
    std::wstring siteName = SiteNameFromDirectory(InstallerState().installDir);
    for (const ExistingInstallation& installation : installations)
    {
        if (SiteNamesEqual(siteName, installation.uninstallKeyName) ||
            SiteNamesEqual(siteName, installation.counterpartName))
            return installation.uninstallKeyName;
    }
    return siteName;
}

std::wstring InstallerRunValueName(std::wstring_view siteOrFormerName)
{
    return std::wstring(siteOrFormerName).append(L" Installer");
}

std::wstring ControlPanelTitle(std::wstring_view siteName)
{
    return std::wstring(siteName) + L" Control Panel";
}

std::wstring SiteServiceName(std::wstring_view siteName)
{
    return ServiceNameForSite(NormaliseSiteName(siteName));
}

std::wstring SiteLockHolderName(std::wstring_view siteName, DWORD processId)
{
    return SiteLockName(siteName) + L"-Holder-" + std::to_wstring(processId);
}

std::wstring SiteLockName(std::wstring_view siteName)
{
    std::wstring serviceName = SiteServiceName(siteName);
    if (!serviceName.empty())
        CharUpperBuffW(serviceName.data(), static_cast<DWORD>(serviceName.size()));
    return std::wstring(SiteLockPrefix) + serviceName;
}
