// The site a server executable belongs to, told by the folder it lies in.
#pragma once

#include <string>

struct ServiceIdentity
{
    std::wstring serviceName; // "TnSshServer" or "TnSshServer-" + site id
    std::wstring displayName; // the site name
    std::wstring executable; // full path of this program
};

// The identity of the running executable: its folder's last component names the site.
ServiceIdentity OwnServiceIdentity();

// The identity of a server executable at the given full path.
ServiceIdentity ServiceIdentityOf(const std::wstring& executable);
