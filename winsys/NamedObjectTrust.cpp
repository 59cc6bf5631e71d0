#include "winsys/NamedObjectTrust.h"

#include <aclapi.h>

#include <vector>

#include "winsys/ObjectTrust.h"
#include "winsys/UniqueHandle.h"
#include "winsys/WinSecurity.h"

using namespace NamedObjectTrustText;

namespace {
// The owner this process's own objects get when their descriptor names none: its account or Administrators
// on Windows (a token's default owner must be one of its own SIDs that may own objects), its primary group
// under Wine. Another account cannot give an object this owner.
const Sid& DefaultOwnerOfThisProcess()
{
    static const Sid owner = [] {
        Sid sid;
        Ravix::UniqueHandle token;
        std::vector<BYTE> buffer;
        if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put()) &&
            ReadTokenInformation(TokenOwner, token.get(), buffer, true))
            sid = reinterpret_cast<const TOKEN_OWNER*>(buffer.data())->Owner;
        return sid;
    }();
    return owner;
}

bool IsTrustedOrAbsent(const Sid& owner)
{
    if (owner.Empty())
        return true;
    if (!DefaultOwnerOfThisProcess().Empty() && EqualSid(owner.Get(), DefaultOwnerOfThisProcess().Get()))
        return true;
    return JudgeOwner(owner.Get(), TrustedPrincipals::OfThisProcess()).IsSafe();
}

// The owner of the object, or empty when it has none or cannot be read.
Sid OwnerOf(HANDLE object)
{
    PSID owner = nullptr;
    Ravix::UniqueLocal descriptor;
    Sid copy;
    if (GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        reinterpret_cast<PSECURITY_DESCRIPTOR*>(descriptor.put())) == ERROR_SUCCESS &&
        owner && IsValidSid(owner))
        copy = owner;
    return copy;
}
} // namespace

HostileNamedObject::HostileNamedObject(std::wstring_view name, PSID owner)
    : WStrException(std::wstring(Hostile) + std::wstring(name) + std::wstring(HostileMiddle) + PrincipalText(owner) +
                    std::wstring(HostileEnd))
{}

bool HasTrustedOrNoOwner(HANDLE object)
{
    return IsTrustedOrAbsent(OwnerOf(object));
}

void RefuseHostileOwner(HANDLE object, std::wstring_view name)
{
    const Sid owner = OwnerOf(object);
    if (!IsTrustedOrAbsent(owner))
        throw HostileNamedObject(name, owner.Get());
}
