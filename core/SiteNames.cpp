/*
 * Translates between the two namings of a site and derives service, lock, journal and window names
 * from them. Names that must agree for both namings go through SiteIdOf, which reduces a name to
 * its normalised id, and are rebuilt from that id. Other functions only exchange the prefix and
 * copy the rest of the text unchanged, so their result can still hold characters that an id may
 * not.
 */
#include "core/SiteNames.h"
#include "winsys/OrdinalIgnoreCase.h"
#include "winsys/Path.h"
#include "core/SiteKey.h"

namespace {
bool IsSiteIdCharacter(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'-' || c == L'_';
}

// The id part of a name in the current naming, the default name's separators "-" and " - " included, or the
// whole name (a bare id).
std::wstring_view CurrentNamingIdPart(std::wstring_view siteName)
{
    const std::wstring& defaultName = DefaultSiteNames().defaultName;
    if (!SiteNameStartsWith(siteName, defaultName))
        return siteName;
    std::wstring_view rest = siteName.substr(defaultName.size());
    if (rest.empty())
        return rest;
    if (rest.substr(0, 1) == L"-")
        return rest.substr(1);
    if (rest.substr(0, 3) == L" - ")
        return rest.substr(3);
    // Without a separator the default name is no prefix: "Tandrel SSH Server2" is a bare id as a
    // whole, which SiteIdOf then normalises to "TandrelSSHServer2".
    return siteName;
}

// The current-naming name of a named site (either prefix), or nothing.
bool CurrentNamedSiteName(std::wstring_view name, std::wstring& result)
{
    const DefaultSiteNamesRecord& names = DefaultSiteNames();
    for (const std::wstring* prefix : {&names.namePrefix, &names.formerNamePrefix})
    {
        if (SiteNameStartsWith(name, *prefix))
        {
            // The prefix takes the scheme's own spelling and the rest is kept as given:
            // "halvern-Lab" becomes "Tandrel SSH Server - Lab".
            result = names.namePrefix + std::wstring(name.substr(prefix->size()));
            return true;
        }
    }
    return false;
}

std::wstring FormerNameOfSiteId(std::wstring_view siteId)
{
    std::wstring name = DefaultSiteNames().formerDefaultName;
    if (!siteId.empty())
        name.append(L"-").append(siteId);
    return name;
}
} // namespace

bool SiteNamesEqual(std::wstring_view a, std::wstring_view b)
{
    return Ravix::EqualOrdinalIgnoreCase(a, b);
}

bool SiteNameStartsWith(std::wstring_view name, std::wstring_view prefix)
{
    return Ravix::StartsWithOrdinalIgnoreCase(name, prefix);
}

std::wstring NormaliseSiteId(std::wstring_view id)
{
    // Letters outside ASCII are dropped, not replaced: "Köln" and "Kln" both give "Kln". Different
    // names can therefore share an id, which SharedServiceNameRefusal looks for.
    std::wstring result;
    for (wchar_t c : id)
    {
        if (IsSiteIdCharacter(c))
            result += c;
    }
    return result;
}

std::wstring SiteIdOf(std::wstring_view siteName)
{
    const DefaultSiteNamesRecord& names = DefaultSiteNames();
    // Tested before the prefixes because "Halvern" lacks the hyphen of its prefix and would
    // otherwise end up as the bare id "Halvern".
    if (SiteNamesEqual(siteName, names.defaultName) || SiteNamesEqual(siteName, names.formerDefaultName))
        return {};
    if (SiteNameStartsWith(siteName, names.formerNamePrefix))
        return NormaliseSiteId(siteName.substr(names.formerNamePrefix.size()));
    return NormaliseSiteId(CurrentNamingIdPart(siteName));
}

std::wstring SiteNameFromDirectory(std::wstring_view directory)
{
    std::wstring name;
    if (CurrentNamedSiteName(SplitPath(directory).lastComponent, name))
        return name;
    return DefaultSiteNames().defaultName;
}

std::wstring NormaliseSiteName(std::wstring_view name)
{
    const DefaultSiteNamesRecord& names = DefaultSiteNames();
    // A default name comes back in the caller's spelling and naming.
    if (SiteNamesEqual(name, names.defaultName) || SiteNamesEqual(name, names.formerDefaultName))
        return std::wstring(name);
    // Only the two full prefixes count here: the bare id "Lab" gives the default name, whereas
    // SiteIdOf accepts it as an id.
    for (const std::wstring* prefix : {&names.formerNamePrefix, &names.namePrefix})
    {
        if (!SiteNameStartsWith(name, *prefix))
            continue;
        std::wstring id = NormaliseSiteId(name.substr(prefix->size()));
        if (!id.empty())
            return *prefix + id;
    }
    return names.defaultName;
}

std::wstring CounterpartSiteName(std::wstring_view keyName)
{
    const DefaultSiteNamesRecord& names = DefaultSiteNames();
    if (SiteNamesEqual(keyName, names.defaultName))
        return names.formerDefaultName;
    if (SiteNamesEqual(keyName, names.formerDefaultName))
        return names.defaultName;
    // The rest after the prefix is not normalised, so "Halvern-Köln" and "Tandrel SSH Server -
    // Köln" are counterparts of each other.
    if (SiteNameStartsWith(keyName, names.namePrefix))
        return names.formerNamePrefix + std::wstring(keyName.substr(names.namePrefix.size()));
    if (SiteNameStartsWith(keyName, names.formerNamePrefix))
        return names.namePrefix + std::wstring(keyName.substr(names.formerNamePrefix.size()));
    return {};
}

std::wstring ServiceNameForSite(std::wstring_view siteName)
{
    const DefaultSiteNamesRecord& names = DefaultSiteNames();
    if (SiteNameStartsWith(siteName, names.namePrefix))
        return std::wstring(NamedServicePrefix).append(siteName.substr(names.namePrefix.size()));
    if (SiteNamesEqual(siteName, names.defaultName))
        return std::wstring(DefaultServiceName);
    // A name in the former naming ends here too: "Halvern-Lab" stays as it is, while
    // ServiceNameOfAnyNaming makes it "TnSshServer-Lab".
    return std::wstring(siteName);
}

std::wstring ServiceNameOfSiteId(std::wstring_view siteId)
{
    if (siteId.empty())
        return std::wstring(DefaultServiceName);
    return std::wstring(NamedServicePrefix).append(siteId);
}

std::wstring ServiceNameOfAnyNaming(std::wstring_view siteName)
{
    return ServiceNameOfSiteId(SiteIdOf(siteName));
}

SiteIdentity IdentityOfSite(std::wstring_view siteName)
{
    SiteIdentity identity;
    // The id has to be set first, since the other three names are built from it.
    identity.siteId = SiteIdOf(siteName);
    identity.serviceName = ServiceNameOfSiteId(identity.siteId);
    identity.formerName = FormerNameOfSiteId(identity.siteId);
    identity.productKeyPath = std::wstring(ProductRegistryKey).append(L"\\").append(identity.serviceName);
    return identity;
}

std::wstring InstallerRunValueName(std::wstring_view siteOrFormerName)
{
    return std::wstring(siteOrFormerName).append(L" Installer");
}

std::wstring ControlPanelTitle(std::wstring_view siteName)
{
    return std::wstring(siteName) + L" Control Panel";
}

std::wstring SiteLockName(std::wstring_view siteName)
{
    std::wstring serviceName = ServiceNameOfAnyNaming(siteName);
    // Names of kernel objects are case-sensitive but site names are not. In upper case,
    // "Halvern-lab" and "Tandrel SSH Server - Lab" both lock
    // "Global\Tandrel-Site-TNSSHSERVER-LAB".
    CharUpperBuffW(serviceName.data(), static_cast<DWORD>(serviceName.size()));
    return std::wstring(SiteLockPrefix) + serviceName;
}

std::wstring SiteLockHolderName(std::wstring_view siteName, DWORD processId)
{
    // For the default site and process 4120 this is "Global\Tandrel-Site-TNSSHSERVER-Holder-4120";
    // both processes must pass the installer's id to arrive at the same name.
    return SiteLockName(siteName) + L"-Holder-" + std::to_wstring(processId);
}

std::wstring RunJournalName(std::wstring_view siteName)
{
    return ServiceNameOfAnyNaming(siteName);
}

std::wstring FormerRunJournalName(std::wstring_view siteName)
{
    return FormerNameOfSiteId(SiteIdOf(siteName));
}
