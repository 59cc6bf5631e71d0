#pragma once
// The naming scheme of sites: the default site and the named sites, in the current and the former naming.
#include <windows.h>
#include <string>
#include <string_view>
#include "core/ExistingInstallation.h"
#include "winsys/LazySingleton.h"

class DefaultSiteNamesRecord : public LazySingletonObject<DefaultSiteNamesRecord>
{
public:
    const std::wstring defaultName = L"Tandrel SSH Server";
    const std::wstring namePrefix = L"Tandrel SSH Server - ";
    const std::wstring formerDefaultName = L"Halvern";
    const std::wstring formerNamePrefix = L"Halvern-";

private:
    friend class LazySingleton<DefaultSiteNamesRecord>;
    DefaultSiteNamesRecord() = default;
};

// The process-wide naming scheme; the first call fills it.
inline DefaultSiteNamesRecord& DefaultSiteNames()
{
    return LazySingleton<DefaultSiteNamesRecord>::Instance();
}

// Service names and the name of a site's key under the product key.
inline constexpr std::wstring_view DefaultServiceName = L"TnSshServer";
inline constexpr std::wstring_view NamedServicePrefix = L"TnSshServer-";

// The service name of a site name: "TnSshServer-" + the rest after the name prefix, "TnSshServer" for the
// default name, otherwise the name itself. Expects a normalised site name.
std::wstring ServiceNameForSite(std::wstring_view siteName);

// The window title of a site's control panel, also the name of its mutex below "Local\\".
std::wstring ControlPanelTitle(std::wstring_view siteName);

// The site name of installDir, or the uninstall key name of the existing installation registered for it
// (which may be in the former naming).
std::wstring RegisteredSiteName(const ExistingInstallations& installations);

// The name of a restart-continuation Run value: the site name or former name + " Installer".
std::wstring InstallerRunValueName(std::wstring_view siteOrFormerName);

// Where the continuation values live.
inline constexpr std::wstring_view InstallerRunKeyPath = L"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The lock that lets one process at a time change a site: "Global\Tandrel-Site-" + the site's service name
// in upper case. The installer holds it from before it removes the existing installation to the end of its
// run, the uninstaller's working copy while it removes the site (not when the installer that holds it runs
// the uninstaller: see SiteLockHolderName). siteName is a site name or an uninstall key name.
inline constexpr std::wstring_view SiteLockPrefix = L"Global\\Tandrel-Site-";
// How long a process waits for another one that changes the same site.
inline constexpr DWORD SiteLockWaitMs = 30000;
std::wstring SiteLockName(std::wstring_view siteName);
// An event of this name exists while the installer with that process id holds the site's lock: an
// uninstaller it starts (its parent) works under that lock instead of waiting for it.
std::wstring SiteLockHolderName(std::wstring_view siteName, DWORD processId);
// The service name of a site name or uninstall key name, normalised first: what names the site's lock and
// its journal.
std::wstring SiteServiceName(std::wstring_view siteName);

// Case-insensitive comparisons of site names.
bool SiteNamesEqual(std::wstring_view a, std::wstring_view b);
bool SiteNameStartsWith(std::wstring_view name, std::wstring_view prefix);
