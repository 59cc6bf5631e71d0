/*
 * Turns the name of a site into the names used for it during a run. The id is cut out of the name
 * and stripped to its permitted characters, and the service name, former name and registry path
 * are then built from it.
 */
#include "core/SiteInfo.h"
#include "core/SiteKey.h"
#include "core/SiteNames.h"

namespace {
bool IsSiteIdCharacter(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'-' || c == L'_';
}

// The id part of a site name: the text after the default name and its separator, or the whole name.
std::wstring_view SiteIdPart(std::wstring_view siteName)
{
    const std::wstring& defaultName = DefaultSiteNames().defaultName;
    if (!SiteNameStartsWith(siteName, defaultName))
        return siteName;
    std::wstring_view rest = siteName.substr(defaultName.size());
    if (rest.empty())
        return rest;
    if (rest.substr(0, 1) == L"-")
        return rest.substr(1);
    // "Tandrel SSH Server - Lab" leaves " - Lab" here, so three characters are cut and the id is
    // "Lab".
    if (rest.substr(0, 3) == L" - ")
        return rest.substr(3);
    return siteName;
}
} // namespace

std::wstring NormaliseSiteId(std::wstring_view id)
{
    std::wstring result;
    for (wchar_t c : id)
    {
        if (IsSiteIdCharacter(c))
            result += c;
    }
    return result;
}

void SiteInfo::Select(std::wstring_view siteName)
{
    siteId_ = NormaliseSiteId(SiteIdPart(siteName));
    serviceName_ = DefaultServiceName;
    formerName_ = DefaultSiteNames().formerDefaultName;
    // An empty id means the default site, whose names carry no hyphen.
    if (!siteId_.empty())
    {
        serviceName_.append(L"-").append(siteId_);
        formerName_.append(L"-").append(siteId_);
    }
    productKeyPath_ = std::wstring(ProductRegistryKey).append(L"\\").append(serviceName_);
}
