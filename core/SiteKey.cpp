/*
 * Opens a site's registry key and, when that does not succeed, creates it with an access list of
 * its own.
 */
#include "core/SiteKey.h"
#include <string>
#include "foundation/CallNames.h"
#include "foundation/WException.h"
#include "winsys/Path.h"
#include "winsys/UniqueHandle.h"
#include "winsys/WinSecurity.h"

namespace {
Ravix::UniqueHKey CreateKey(const std::wstring& path, SECURITY_ATTRIBUTES* attributes)
{
    Ravix::UniqueHKey key;
    DWORD disposition = 0;
    LONG result = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, attributes,
                                  key.put(), &disposition);
    if (result != ERROR_SUCCESS)
        throw SystemError(CallNameFor(RegCreateKeyExCall, path), static_cast<DWORD>(result));
    return key;
}
} // namespace

Ravix::UniqueHKey OpenSiteKey(std::wstring_view name)
{
    const std::wstring path = JoinPath(ProductRegistryKey, name);
    Ravix::UniqueHKey key;
    // Any failure to open, not just a missing key, leads on to creation, and an error there is the
    // one the caller sees.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE, key.put()) == ERROR_SUCCESS)
        return key;

    // The parent is created separately with null attributes, so the access list below is given to
    // the site's key alone.
    CreateKey(std::wstring(ProductRegistryKey), nullptr);

    ExplicitAccessList entries;
    entries.Add(LocalSystemSid(), KEY_ALL_ACCESS);
    entries.Add(AdministratorsSid(), KEY_ALL_ACCESS);
    const ProtectedDaclDescriptor descriptor(entries);
    SECURITY_ATTRIBUTES attributes = descriptor.Attributes();
    return CreateKey(path, &attributes);
}
