#pragma once
// The naming scheme of sites and every name derived from a site: pure functions of the names they are given
// (nothing process-wide is read but the constant scheme), for the default site and the named sites in the
// current and the former naming.
#include <windows.h>
#include <string>
#include <string_view>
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

// The process-wide naming scheme, the former naming's constants included; the first call fills it.
inline DefaultSiteNamesRecord& DefaultSiteNames()
{
    return LazySingleton<DefaultSiteNamesRecord>::Instance();
}

// Service names and the name of a site's key under the product key.
inline constexpr std::wstring_view DefaultServiceName = L"TnSshServer";
inline constexpr std::wstring_view NamedServicePrefix = L"TnSshServer-";

// Site names (and the folders and keys named after them) compare as Windows compares registry key and file
// names: ordinal, ignoring case by the system's table, so "Köln" and "KÖLN" are one site.
bool SiteNamesEqual(std::wstring_view a, std::wstring_view b);
bool SiteNameStartsWith(std::wstring_view name, std::wstring_view prefix);

// Keeps only 0-9, A-Z, a-z, "-" and "_".
std::wstring NormaliseSiteId(std::wstring_view id);

// The normalised site id of a site name or uninstall key name in either naming: empty for the default site
// ("Tandrel SSH Server", "Halvern"), X' for "Tandrel SSH Server - X", "Tandrel SSH Server-X" and "Halvern-X";
// any other text is a bare id. An id with no permitted character is the default site's.
std::wstring SiteIdOf(std::wstring_view siteName);

// The site name of a directory's last component: "Tandrel SSH Server - " + the rest after either prefix,
// otherwise the default name. Trailing backslashes are ignored.
std::wstring SiteNameFromDirectory(std::wstring_view directory);

// A site name reduced to its permitted characters, in the naming it is written in; the default name when
// nothing of a named site is left.
std::wstring NormaliseSiteName(std::wstring_view name);

// The same site's name in the other naming; empty when the name is in neither naming.
std::wstring CounterpartSiteName(std::wstring_view keyName);

// The service name of a site name: "TnSshServer-" + the rest after the name prefix, "TnSshServer" for the
// default name, otherwise the name itself. Expects a normalised site name.
std::wstring ServiceNameForSite(std::wstring_view siteName);

// "TnSshServer", or "TnSshServer-" + id.
std::wstring ServiceNameOfSiteId(std::wstring_view siteId);
// The service name of the site a name in either naming (or an uninstall key name) designates:
// ServiceNameOfSiteId(SiteIdOf(name)).
std::wstring ServiceNameOfAnyNaming(std::wstring_view siteName);

// The names of one site, all derived from its normalised id.
struct SiteIdentity
{
    std::wstring siteId; // empty for the default site
    std::wstring serviceName; // the Windows service and the site's key under the product key
    std::wstring formerName; // "Halvern" or "Halvern-" + id: the site's name in data of the former product
    std::wstring productKeyPath; // "SOFTWARE\Tandrel\" + serviceName, under HKEY_LOCAL_MACHINE
};
SiteIdentity IdentityOfSite(std::wstring_view siteName);

// The window title of a site's control panel, also the name of its mutex below "Local\\".
std::wstring ControlPanelTitle(std::wstring_view siteName);

// The name of a restart-continuation Run value: the site name or former name + " Installer".
std::wstring InstallerRunValueName(std::wstring_view siteOrFormerName);

// Where the continuation values live.
inline constexpr std::wstring_view InstallerRunKeyPath = L"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The lock that lets one process at a time change a site: "Global\Tandrel-Site-" + the site's service name
// in upper case, so both namings of one site share it. The installer holds it from before it removes the
// existing installation to the end of its run, the uninstaller's working copy while it removes the site (not
// when the installer that holds it runs the uninstaller: see SiteLockHolderName). siteName is a site name or
// an uninstall key name, in either naming.
inline constexpr std::wstring_view SiteLockPrefix = L"Global\\Tandrel-Site-";
// How long a process waits for another one that changes the same site.
inline constexpr DWORD SiteLockWaitMs = 30000;
std::wstring SiteLockName(std::wstring_view siteName);
// An event of this name exists while the installer with that process id holds the site's lock: an
// uninstaller it starts (its parent) works under that lock instead of waiting for it.
std::wstring SiteLockHolderName(std::wstring_view siteName, DWORD processId);

// The name of a site's run journal (core/RunJournal.h): its service name, for either naming of the site.
std::wstring RunJournalName(std::wstring_view siteName);
// The journal name an earlier version gave a site written in the former naming ("Halvern-" + id, "Halvern"):
// such a journal is still found.
std::wstring FormerRunJournalName(std::wstring_view siteName);
