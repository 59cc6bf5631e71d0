#pragma once
// The names of the site selected for this run.
#include <string>
#include <string_view>
#include "winsys/LazySingleton.h"

class SiteInfo : public LazySingletonObject<SiteInfo>
{
public:
    // Derives every field from a site name: the default name, the name prefix + an id, or a bare id.
    void Select(std::wstring_view siteName);

    // The normalised site id; empty for the default site.
    const std::wstring& SiteId() const { return siteId_; }
    // "TnSshServer" or "TnSshServer-" + id: the service and the site's key under the product key.
    const std::wstring& ServiceName() const { return serviceName_; }
    // "Halvern" or "Halvern-" + id: the site's name in data of the former product.
    const std::wstring& FormerName() const { return formerName_; }
    // "SOFTWARE\Tandrel\" + the service name, under HKEY_LOCAL_MACHINE.
    const std::wstring& ProductKeyPath() const { return productKeyPath_; }

private:
    friend class LazySingleton<SiteInfo>;
    SiteInfo() = default;

    std::wstring siteId_;
    std::wstring serviceName_;
    std::wstring formerName_;
    std::wstring productKeyPath_;
};

inline SiteInfo& SelectedSite()
{
    return LazySingleton<SiteInfo>::Instance();
}
inline void SelectSite(std::wstring_view siteName)
{
    SelectedSite().Select(siteName);
}

// Keeps only 0-9, A-Z, a-z, "-" and "_".
std::wstring NormaliseSiteId(std::wstring_view id);
