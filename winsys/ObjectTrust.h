#pragma once
// Whether an object the elevated programs rely on is safe from the other users of the machine: its owner and
// its access list are judged against the principals an administrator's installation trusts.
#include <windows.h>
#include <string>
#include <string_view>
#include "winsys/WinSecurity.h"

// Administrators, SYSTEM, TrustedInstaller and the account the installer runs as.
class TrustedPrincipals
{
public:
    explicit TrustedPrincipals(Sid account) : account_(std::move(account)) {}
    // The set of this process (its token's user as the account).
    static const TrustedPrincipals& OfThisProcess();

    bool Contains(PSID sid) const;
    const Sid& Account() const { return account_; }

private:
    Sid account_;
};

// One access right an untrusted principal must not hold, and its name in a text.
struct NamedRight
{
    DWORD bit;
    std::wstring_view name;
};

// The rights that make an object unsafe when an untrusted principal holds them, with the mapping of the
// object kind's generic rights.
struct UnsafeRights
{
    const NamedRight* rights;
    size_t count;
    GENERIC_MAPPING mapping;

    DWORD Mask() const;
    // The names of the bits of mask, in the table's order, separated by ", ".
    std::wstring Names(DWORD mask) const;
};

// A folder is unsafe when another principal may delete, re-permission or take it, or delete what is in it.
const UnsafeRights& FolderUnsafeRights();

// The verdict on one object: safe, or the principal and the rights that make it unsafe.
struct TrustVerdict
{
    enum Reason
    {
        Safe,
        UntrustedOwner,
        UntrustedAccess
    };
    Reason reason = Safe;
    Sid principal; // the owner, or the principal granted the rights
    DWORD rights = 0; // UntrustedAccess: the unsafe rights granted (generic rights mapped)

    bool IsSafe() const { return reason == Safe; }
};

// The owner part: an owner that is not trusted is unsafe; an absent owner is not (Wine keeps no owner on
// named objects).
TrustVerdict JudgeOwner(PSID owner, const TrustedPrincipals& trusted);

// The owner, then the access list as it applies to the object itself: inherit-only entries are skipped, a
// denied right counts against later entries of the same principal or of Everyone, and a missing list
// (null) grants Everyone everything. The first entry that grants an untrusted principal an unsafe right
// decides.
TrustVerdict JudgeObject(PSID owner, const ACL* dacl, const TrustedPrincipals& trusted, const UnsafeRights& unsafe);

// A principal as a text: "DOMAIN\Name (S-1-...)", or the SID alone when it has no name.
std::wstring PrincipalText(PSID sid);
