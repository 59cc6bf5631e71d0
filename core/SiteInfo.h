#pragma once
// The names of the site selected for this run.
#include <string>
#include <string_view>
#include "winsys/LazySingleton.h"
#include "core/SiteNames.h"

class SiteInfo : public LazySingletonObject<SiteInfo>
{
public:
    // Derives every field from a site name: the default name, the name prefix + an id, or a bare id.
    void Select(std::wstring_view siteName) { identity_ = IdentityOfSite(siteName); }

    // The normalised site id; empty for the default site.
    const std::wstring& SiteId() const { return identity_.siteId; }
    // "TnSshServer" or "TnSshServer-" + id: the service and the site's key under the product key.
    const std::wstring& ServiceName() const { return identity_.serviceName; }
    // "Halvern" or "Halvern-" + id: the site's name in data of the former product.
    const std::wstring& FormerName() const { return identity_.formerName; }
    // "SOFTWARE\Tandrel\" + the service name, under HKEY_LOCAL_MACHINE.
    const std::wstring& ProductKeyPath() const { return identity_.productKeyPath; }

private:
    friend class LazySingleton<SiteInfo>;
    SiteInfo() = default;

    SiteIdentity identity_;
};

inline SiteInfo& SelectedSite()
{
    return LazySingleton<SiteInfo>::Instance();
}
inline void SelectSite(std::wstring_view siteName)
{
    SelectedSite().Select(siteName);
}
