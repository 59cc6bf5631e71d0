/*
 * Judges whether an object's owner and access list leave dangerous rights with someone outside a
 * fixed set of principals. JudgeObject first hands the owner to JudgeOwner and returns at once if
 * that fails. Otherwise it walks the list in order, compares each entry with the UnsafeRights
 * table for the object kind and stops at the first hit. The verdict carries the principal and the
 * right bits, which PrincipalText and UnsafeRights::Names can turn into text.
 */
#include "winsys/ObjectTrust.h"
#include <sddl.h>
#include <vector>
#include "winsys/UniqueHandle.h"

namespace {
constexpr NamedRight FolderRights[] = {
    {DELETE, L"DELETE"},
    {WRITE_DAC, L"WRITE_DAC"},
    {WRITE_OWNER, L"WRITE_OWNER"},
    {FILE_DELETE_CHILD, L"FILE_DELETE_CHILD"},
};

constexpr DWORD OwnerRightsRid = 4; // S-1-3-4

// Placeholders that grant nothing on the object they sit on (the creator's entries), and the owner's own
// entry, whose owner is judged before the list.
bool GrantsNothingBeyondTheOwner(PSID sid)
{
    const SID_IDENTIFIER_AUTHORITY creator = SECURITY_CREATOR_SID_AUTHORITY;
    // The count is tested before sub-authority 0 is read. The SIDs accepted are exactly S-1-3-0,
    // S-1-3-1 and S-1-3-4.
    if (memcmp(GetSidIdentifierAuthority(sid), &creator, sizeof(creator)) != 0 || *GetSidSubAuthorityCount(sid) != 1)
        return false;
    const DWORD rid = *GetSidSubAuthority(sid, 0);
    return rid == SECURITY_CREATOR_OWNER_RID || rid == SECURITY_CREATOR_GROUP_RID || rid == OwnerRightsRid;
}

// The sid points into the access list being judged, so an entry must not outlive that list.
struct Denied
{
    PSID sid;
    DWORD mask;
};

// Only the same SID and Everyone count. Group membership is not looked up, so a denial to another
// group leaves the grant standing.
DWORD DeniedTo(const std::vector<Denied>& denied, PSID sid)
{
    DWORD mask = 0;
    for (const Denied& entry : denied)
        if (EqualSid(entry.sid, sid) || EqualSid(entry.sid, EveryoneSid().Get()))
            mask |= entry.mask;
    return mask;
}
} // namespace

const TrustedPrincipals& TrustedPrincipals::OfThisProcess()
{
    static const TrustedPrincipals principals(ProcessAccountSid());
    return principals;
}

bool TrustedPrincipals::Contains(PSID sid) const
{
    if (!sid || !IsValidSid(sid))
        return false;
    // An empty SID is skipped because EqualSid needs two valid ones.
    for (const Sid* trusted : {&AdministratorsSid(), &LocalSystemSid(), &TrustedInstallerSid(), &account_})
        if (!trusted->Empty() && EqualSid(trusted->Get(), sid))
            return true;
    return false;
}

DWORD UnsafeRights::Mask() const
{
    DWORD mask = 0;
    for (size_t i = 0; i < count; ++i)
        mask |= rights[i].bit;
    return mask;
}

std::wstring UnsafeRights::Names(DWORD mask) const
{
    std::wstring names;
    for (size_t i = 0; i < count; ++i)
    {
        if (!(mask & rights[i].bit))
            continue;
        if (!names.empty())
            names += L", ";
        names += rights[i].name;
    }
    return names;
}

const UnsafeRights& FolderUnsafeRights()
{
    static const UnsafeRights rights = {FolderRights,
                                        std::size(FolderRights),
                                        {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS}};
    return rights;
}

TrustVerdict JudgeOwner(PSID owner, const TrustedPrincipals& trusted)
{
    TrustVerdict verdict;
    if (!owner || trusted.Contains(owner))
        return verdict;
    verdict.reason = TrustVerdict::UntrustedOwner;
    verdict.principal = owner;
    return verdict;
}

TrustVerdict JudgeObject(PSID owner, const ACL* dacl, const TrustedPrincipals& trusted, const UnsafeRights& unsafe)
{
    TrustVerdict verdict = JudgeOwner(owner, trusted);
    if (!verdict.IsSafe())
        return verdict;
    // Null is not the same as empty: a list without entries grants nothing, passes the loop below
    // without a hit and stays Safe.
    if (!dacl)
    {
        verdict.reason = TrustVerdict::UntrustedAccess;
        verdict.principal = EveryoneSid();
        verdict.rights = unsafe.Mask();
        return verdict;
    }
    std::vector<Denied> denied;
    for (DWORD i = 0; i < dacl->AceCount; ++i)
    {
        void* raw = nullptr;
        if (!GetAce(const_cast<ACL*>(dacl), i, &raw))
            break;
        const auto* header = static_cast<const ACE_HEADER*>(raw);
        if (header->AceFlags & INHERIT_ONLY_ACE)
            continue;
        // The allowed, denied and their callback forms share the layout: mask, then the SID.
        const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(raw);
        PSID sid = const_cast<DWORD*>(&ace->SidStart);
        ACCESS_MASK mask = ace->Mask;
        // Unmapped, GENERIC_ALL would share no bit with the folder table; mapped, it becomes
        // FILE_ALL_ACCESS, which contains all four folder rights.
        MapGenericMask(&mask, const_cast<GENERIC_MAPPING*>(&unsafe.mapping));
        switch (header->AceType)
        {
        case ACCESS_DENIED_ACE_TYPE:
            denied.push_back({sid, mask});
            break;
        case ACCESS_ALLOWED_ACE_TYPE:
        // A conditional grant is judged as if its condition held.
        case ACCESS_ALLOWED_CALLBACK_ACE_TYPE: {
            if (trusted.Contains(sid) || GrantsNothingBeyondTheOwner(sid))
                break;
            // If Everyone is denied DELETE and a later entry allows Users DELETE and WRITE_DAC,
            // only WRITE_DAC is left here. A denial placed after the grant is not yet in the list
            // and changes nothing.
            const DWORD granted = mask & unsafe.Mask() & ~DeniedTo(denied, sid);
            if (!granted)
                break;
            verdict.reason = TrustVerdict::UntrustedAccess;
            verdict.principal = sid;
            verdict.rights = granted;
            return verdict;
        }
        default:
            // Conditional denials may not apply; object entries belong to directory objects.
            break;
        }
    }
    return verdict;
}

std::wstring PrincipalText(PSID sid)
{
    std::wstring sidText = L"(none)";
    LPWSTR text = nullptr;
    if (sid && ConvertSidToStringSidW(sid, &text))
    {
        // Takes over the system's allocation before the copy, so it is released even if the copy
        // throws.
        const Ravix::UniqueLocal textMemory(text);
        sidText = text;
    }
    wchar_t name[256] = {};
    wchar_t domain[256] = {};
    DWORD nameLength = std::size(name);
    DWORD domainLength = std::size(domain);
    SID_NAME_USE use = SidTypeUnknown;
    // A failed lookup, which includes a name too long for the buffers, falls back to the SID text.
    if (!sid || !LookupAccountSidW(nullptr, sid, name, &nameLength, domain, &domainLength, &use) || !name[0])
        return sidText;
    std::wstring principal = domain[0] ? std::wstring(domain) + L"\\" + name : std::wstring(name);
    return principal + L" (" + sidText + L")";
}
