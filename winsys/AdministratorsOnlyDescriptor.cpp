/*
 * Builds a security descriptor from two entries, SYSTEM and Administrators, both with the full
 * access and inheritance that AccessOf selects for the kind of object.
 */
#include "winsys/AdministratorsOnlyDescriptor.h"

namespace {
struct KindAccess
{
    DWORD access;
    DWORD inheritance;
};

KindAccess AccessOf(AdministratorsOnlyDescriptor::Kind kind)
{
    switch (kind)
    {
    case AdministratorsOnlyDescriptor::RegistryKey:
        return {KEY_ALL_ACCESS, SUB_CONTAINERS_AND_OBJECTS_INHERIT};
    case AdministratorsOnlyDescriptor::Folder:
        return {FILE_ALL_ACCESS, SUB_CONTAINERS_AND_OBJECTS_INHERIT};
    case AdministratorsOnlyDescriptor::NamedObject:
        break;
    }
    return {GENERIC_ALL, NO_INHERITANCE};
}
} // namespace

// Entries fills entries_ while descriptor_ is being initialised, so entries_ must be declared
// before descriptor_ in the class.
AdministratorsOnlyDescriptor::AdministratorsOnlyDescriptor(Kind kind) : descriptor_(Entries(kind, entries_)) {}

ExplicitAccessList& AdministratorsOnlyDescriptor::Entries(Kind kind, ExplicitAccessList& entries)
{
    const KindAccess access = AccessOf(kind);
    entries.Add(LocalSystemSid(), access.access, access.inheritance);
    entries.Add(AdministratorsSid(), access.access, access.inheritance);
    return entries;
}
