#pragma once
// The security descriptor of what the elevated programs create for themselves: a protected access list that
// gives Administrators and SYSTEM full access and nobody else anything.
#include <windows.h>
#include "winsys/WinSecurity.h"

class AdministratorsOnlyDescriptor
{
public:
    enum Kind
    {
        NamedObject, // mutexes, events, file mappings: generic full access, nothing to inherit
        RegistryKey, // KEY_ALL_ACCESS, inherited by subkeys
        Folder // FILE_ALL_ACCESS, inherited by sub-folders and files
    };

    explicit AdministratorsOnlyDescriptor(Kind kind);
    AdministratorsOnlyDescriptor(const AdministratorsOnlyDescriptor&) = delete;
    AdministratorsOnlyDescriptor& operator=(const AdministratorsOnlyDescriptor&) = delete;

    // {12, the descriptor, not inherited}; valid while this object lives.
    SECURITY_ATTRIBUTES Attributes() const { return descriptor_.Attributes(); }
    // The list, for SetNamedSecurityInfoW or SetSecurityInfo on an object that exists.
    PACL Dacl() const { return descriptor_.Dacl(); }

private:
    static ExplicitAccessList& Entries(Kind kind, ExplicitAccessList& entries);

    ExplicitAccessList entries_;
    ProtectedDaclDescriptor descriptor_;
};
