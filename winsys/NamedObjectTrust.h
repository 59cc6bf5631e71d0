#pragma once
// Named kernel objects of the elevated programs that may exist already: one made by an account that is not
// trusted (a standard user who took the name first, to hold up or mislead an installation) is not used.
#include <windows.h>

#include <string>
#include <string_view>

#include "foundation/WException.h"

namespace NamedObjectTrustText {
inline constexpr std::wstring_view Hostile = L"'";
inline constexpr std::wstring_view HostileMiddle = L"' was created by ";
inline constexpr std::wstring_view HostileEnd = L", an account that is not trusted: it is not waited for or used";
} // namespace NamedObjectTrustText

// An existing named object whose owner is neither trusted nor absent; its text names the object and the
// owner: "'<name>' was created by <DOMAIN\user (S-1-...)>, an account that is not trusted: ...".
class HostileNamedObject : public WStrException
{
public:
    HostileNamedObject(std::wstring_view name, PSID owner);
};

// Whether the object's owner (read through the handle, which needs READ_CONTROL) is trusted, this process's
// own default owner, or absent (Wine keeps none on an object made without a descriptor). An owner that cannot
// be read counts as absent.
bool HasTrustedOrNoOwner(HANDLE object);

// Raises HostileNamedObject when the object's owner is neither trusted nor absent.
void RefuseHostileOwner(HANDLE object, std::wstring_view name);
