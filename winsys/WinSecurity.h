#pragma once
// Building blocks for access control: SIDs, explicit access lists, ACLs, security descriptors and token
// information. Windows failures raise SystemError.
#include <windows.h>
#include <aclapi.h>
#include <initializer_list>
#include <vector>

#include "winsys/UniqueHandle.h"

// One security identifier; an empty Sid stands for no SID.
class Sid
{
public:
    Sid() = default;
    Sid(const Sid& other) = default;
    Sid& operator=(const Sid& other) = default;

    // Copies a SID; null empties.
    Sid& operator=(PSID sid);

    // Builds a SID with count (1..8) sub-authorities under an authority given by its last byte:
    // sub-authority 0 is first, 1 is second, the rest are 0.
    void Set(int count, BYTE authority, DWORD first, DWORD second = 0);
    // Builds a SID from all its sub-authorities (1..8 of them).
    void Set(BYTE authority, std::initializer_list<DWORD> subAuthorities);

    // Null when empty.
    PSID Get() const { return bytes_.empty() ? nullptr : const_cast<BYTE*>(bytes_.data()); }
    bool Empty() const { return bytes_.empty(); }

private:
    std::vector<BYTE> bytes_;
};

// The well-known SIDs, built once per process.
const Sid& LocalSystemSid(); // S-1-5-18
const Sid& AdministratorsSid(); // S-1-5-32-544
const Sid& AuthenticatedUsersSid(); // S-1-5-11
const Sid& EveryoneSid(); // S-1-1-0
const Sid& CreatorOwnerSid(); // S-1-3-0
const Sid& TrustedInstallerSid(); // S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464

// The user account of the process token.
Sid ProcessAccountSid();

// Entries for SetEntriesInAclW, in the order added: each sets its access for a well-known group and is
// inherited by sub-containers and objects unless told otherwise. The SIDs must outlive the list.
class ExplicitAccessList
{
public:
    void Add(const Sid& sid, DWORD accessMask, DWORD inheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT);

    ULONG Count() const { return static_cast<ULONG>(entries_.size()); }
    EXPLICIT_ACCESS_W* Entries() { return entries_.empty() ? nullptr : entries_.data(); }

private:
    std::vector<EXPLICIT_ACCESS_W> entries_;
};

// An ACL made by SetEntriesInAclW; released with LocalFree.
class OwnedAcl
{
public:
    OwnedAcl() = default;
    explicit OwnedAcl(ExplicitAccessList& entries) { Build(entries); }
    ~OwnedAcl() { Release(); }
    OwnedAcl(const OwnedAcl&) = delete;
    OwnedAcl& operator=(const OwnedAcl&) = delete;

    // Replaces the held ACL by one holding exactly the entries of the list.
    void Build(ExplicitAccessList& entries);
    void Release();

    PACL Get() const { return static_cast<PACL>(acl_.get()); }

private:
    Ravix::UniqueLocal acl_;
};

// An absolute security descriptor in its own LocalAlloc block. The DACL set stays owned by its OwnedAcl.
class SecurityDescriptor
{
public:
    SecurityDescriptor();
    ~SecurityDescriptor();
    SecurityDescriptor(const SecurityDescriptor&) = delete;
    SecurityDescriptor& operator=(const SecurityDescriptor&) = delete;

    void SetDacl(PACL dacl);
    void ProtectDacl();
    SECURITY_DESCRIPTOR_CONTROL Control() const;

    PSECURITY_DESCRIPTOR Get() const { return descriptor_.get(); }
    // {12, the descriptor, not inherited}; valid while this object lives.
    SECURITY_ATTRIBUTES Attributes() const;

private:
    Ravix::UniqueLocal descriptor_;
};

// A security descriptor whose DACL holds exactly the entries and inherits nothing, with the ACL it points to.
class ProtectedDaclDescriptor
{
public:
    explicit ProtectedDaclDescriptor(ExplicitAccessList& entries);

    // {12, the descriptor, not inherited}; valid while this object lives.
    SECURITY_ATTRIBUTES Attributes() const { return descriptor_.Attributes(); }
    PACL Dacl() const { return acl_.Get(); }

private:
    OwnedAcl acl_;
    SecurityDescriptor descriptor_;
};

// Reads one class of token information into buffer, sized as needed. On failure raises SystemError
// ("GetTokenInformation(first)" or "(second)"), or with noThrow returns false with the error as last error.
bool ReadTokenInformation(TOKEN_INFORMATION_CLASS infoClass, HANDLE token, std::vector<BYTE>& buffer, bool noThrow);
