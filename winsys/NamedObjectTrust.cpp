#include "winsys/NamedObjectTrust.h"

#include <aclapi.h>

#include "winsys/ObjectTrust.h"

using namespace NamedObjectTrustText;

namespace {
// The owner of the object, or empty when it has none or cannot be read.
Sid OwnerOf(HANDLE object)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    Sid copy;
    if (GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) == ERROR_SUCCESS &&
        owner && IsValidSid(owner))
        copy = owner;
    LocalFree(descriptor);
    return copy;
}
} // namespace

HostileNamedObject::HostileNamedObject(std::wstring_view name, PSID owner)
    : WStrException(std::wstring(Hostile) + std::wstring(name) + std::wstring(HostileMiddle) + PrincipalText(owner) +
                    std::wstring(HostileEnd))
{}

bool HasTrustedOrNoOwner(HANDLE object)
{
    const Sid owner = OwnerOf(object);
    return JudgeOwner(owner.Get(), TrustedPrincipals::OfThisProcess()).IsSafe();
}

void RefuseHostileOwner(HANDLE object, std::wstring_view name)
{
    const Sid owner = OwnerOf(object);
    if (!JudgeOwner(owner.Get(), TrustedPrincipals::OfThisProcess()).IsSafe())
        throw HostileNamedObject(name, owner.Get());
}
