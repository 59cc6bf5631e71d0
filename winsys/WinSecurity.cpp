/*
 * Builds the pieces of access control and owns the memory behind them. A Sid keeps its bytes in a
 * vector, ExplicitAccessList collects entries that point to Sids, OwnedAcl turns the entries into
 * an ACL, and SecurityDescriptor points to that ACL. These pointers do not keep their targets
 * alive: the Sids must last until the ACL is built, and the ACL as long as the descriptor is used.
 * ReadTokenInformation fetches the token data from which the process account is copied.
 */
#include "winsys/WinSecurity.h"
#include <string>
#include "foundation/CallNames.h"
#include "foundation/WException.h"
#include "winsys/UniqueHandle.h"

namespace {
constexpr int MaxSubAuthorities = 8;
constexpr DWORD MaxTokenInformationRetries = 1000;

Sid WellKnownSid(int count, BYTE authority, DWORD first, DWORD second = 0)
{
    Sid sid;
    sid.Set(count, authority, first, second);
    return sid;
}
} // namespace

Sid& Sid::operator=(PSID sid)
{
    if (!sid)
    {
        bytes_.clear();
        return *this;
    }
    // The copy is made aside and swapped in last, so a failing CopySid leaves the old value in
    // place.
    std::vector<BYTE> copy(GetLengthSid(sid));
    if (!CopySid(static_cast<DWORD>(copy.size()), copy.data(), sid))
        throw SystemError(CopySidCall, GetLastError());
    bytes_.swap(copy);
    return *this;
}

void Sid::Set(int count, BYTE authority, DWORD first, DWORD second)
{
    if (count < 1 || count > MaxSubAuthorities)
        throw WStrException(L"Sid::Set() - invalid subauthority count (" + std::to_wstring(count) + L")");
    // The authority is a six-byte number with its highest byte first, so a small value goes into
    // the last byte: 5 gives S-1-5.
    SID_IDENTIFIER_AUTHORITY identifierAuthority = {{0, 0, 0, 0, 0, authority}};
    std::vector<BYTE> bytes(GetSidLengthRequired(static_cast<UCHAR>(count)));
    InitializeSid(bytes.data(), &identifierAuthority, static_cast<BYTE>(count));
    for (int i = 0; i < count; ++i)
        *GetSidSubAuthority(bytes.data(), i) = i == 0 ? first : i == 1 ? second : 0;
    bytes_.swap(bytes);
}

void Sid::Set(BYTE authority, std::initializer_list<DWORD> subAuthorities)
{
    const int count = static_cast<int>(subAuthorities.size());
    // Checks the count and sizes the SID; the values it writes are then replaced one by one. An
    // empty list raises here, because its count is 0.
    Set(count, authority, 0);
    int i = 0;
    for (DWORD value : subAuthorities)
        *GetSidSubAuthority(bytes_.data(), i++) = value;
}

const Sid& LocalSystemSid()
{
    static const Sid sid = WellKnownSid(1, 5, SECURITY_LOCAL_SYSTEM_RID);
    return sid;
}

const Sid& AdministratorsSid()
{
    static const Sid sid = WellKnownSid(2, 5, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS);
    return sid;
}

const Sid& AuthenticatedUsersSid()
{
    static const Sid sid = WellKnownSid(1, 5, SECURITY_AUTHENTICATED_USER_RID);
    return sid;
}

const Sid& EveryoneSid()
{
    static const Sid sid = WellKnownSid(1, 1, SECURITY_WORLD_RID);
    return sid;
}

const Sid& CreatorOwnerSid()
{
    static const Sid sid = WellKnownSid(1, 3, SECURITY_CREATOR_OWNER_RID);
    return sid;
}

const Sid& TrustedInstallerSid()
{
    // Six sub-authorities with values of their own need the list form of Set; the lambda lets the
    // static stay const and be built just once.
    static const Sid sid = [] {
        Sid built;
        built.Set(5, {SECURITY_SERVICE_ID_BASE_RID, 956008885, 3418522649, 1831038044, 1853292631, 2271478464});
        return built;
    }();
    return sid;
}

Sid ProcessAccountSid()
{
    Ravix::UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put()))
        throw SystemError(OpenProcessTokenCall, GetLastError());
    std::vector<BYTE> buffer;
    ReadTokenInformation(TokenUser, token.get(), buffer, false);
    Sid account;
    // The SID that TOKEN_USER points to lies inside buffer, so it has to be copied before buffer
    // is destroyed.
    account = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
    return account;
}

void ExplicitAccessList::Add(const Sid& sid, DWORD accessMask, DWORD inheritance)
{
    EXPLICIT_ACCESS_W entry = {};
    entry.grfAccessPermissions = accessMask;
    entry.grfAccessMode = SET_ACCESS;
    entry.grfInheritance = inheritance;
    entry.Trustee.pMultipleTrustee = nullptr;
    entry.Trustee.MultipleTrusteeOperation = NO_MULTIPLE_TRUSTEE;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    // With TRUSTEE_IS_SID this field carries a SID pointer, not a name, and the SID itself is not
    // copied.
    entry.Trustee.ptstrName = static_cast<LPWSTR>(sid.Get());
    entries_.push_back(entry);
}

void OwnedAcl::Build(ExplicitAccessList& entries)
{
    // The old ACL is freed first, so the object is empty if SetEntriesInAclW then fails.
    Release();
    PACL acl = nullptr;
    DWORD result = SetEntriesInAclW(entries.Count(), entries.Entries(), nullptr, &acl);
    if (result != ERROR_SUCCESS)
        throw SystemError(SetEntriesInAclCall, result);
    acl_.reset(acl);
}

void OwnedAcl::Release()
{
    acl_.reset();
}

SecurityDescriptor::SecurityDescriptor()
{
    descriptor_.reset(LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH));
    if (!descriptor_)
        throw SystemError(L"SecurityDescriptor: LocalAlloc()", GetLastError());
    if (!InitializeSecurityDescriptor(descriptor_.get(), SECURITY_DESCRIPTOR_REVISION))
        throw SystemError(InitializeSecurityDescriptorCall, GetLastError());
}

SecurityDescriptor::~SecurityDescriptor()
{
    // This runs before descriptor_ frees the block, so the memory is still allocated while it is
    // overwritten. The pointer is not null, since a constructor that raised gets no destructor
    // call.
    FillMemory(descriptor_.get(), SECURITY_DESCRIPTOR_MIN_LENGTH, 0xFE);
}

void SecurityDescriptor::SetDacl(PACL dacl)
{
    // TRUE marks the DACL as present, so a null dacl would mean full access for everyone, not an
    // empty list.
    if (!SetSecurityDescriptorDacl(descriptor_.get(), TRUE, dacl, FALSE))
        throw SystemError(SetSecurityDescriptorDaclCall, GetLastError());
}

void SecurityDescriptor::ProtectDacl()
{
    // The first flag selects the control bit to change and the second gives its new value; the
    // other bits stay as they are.
    if (!SetSecurityDescriptorControl(descriptor_.get(), SE_DACL_PROTECTED, SE_DACL_PROTECTED))
        throw SystemError(SetSecurityDescriptorControlCall, GetLastError());
}

SECURITY_DESCRIPTOR_CONTROL SecurityDescriptor::Control() const
{
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!GetSecurityDescriptorControl(descriptor_.get(), &control, &revision))
        throw SystemError(GetSecurityDescriptorControlCall, GetLastError());
    return control;
}

SECURITY_ATTRIBUTES SecurityDescriptor::Attributes() const
{
    SECURITY_ATTRIBUTES attributes = {};
    attributes.nLength = sizeof(SECURITY_ATTRIBUTES);
    attributes.lpSecurityDescriptor = descriptor_.get();
    attributes.bInheritHandle = FALSE;
    return attributes;
}

// acl_ is declared before descriptor_, so it is built first and destroyed last, and the descriptor
// does not outlive the ACL it points to.
ProtectedDaclDescriptor::ProtectedDaclDescriptor(ExplicitAccessList& entries) : acl_(entries)
{
    descriptor_.SetDacl(acl_.Get());
    descriptor_.ProtectDacl();
}

namespace {
bool FailTokenInformation(const wchar_t* callName, DWORD error, std::vector<BYTE>& buffer, bool noThrow)
{
    buffer.clear();
    if (!noThrow)
        throw SystemError(callName, error);
    // Set as the last step, so that clearing the buffer cannot disturb the error the caller reads.
    SetLastError(error);
    return false;
}
} // namespace

bool ReadTokenInformation(TOKEN_INFORMATION_CLASS infoClass, HANDLE token, std::vector<BYTE>& buffer, bool noThrow)
{
    DWORD needed = 0;
    // This call passes no buffer and is expected to fail with ERROR_INSUFFICIENT_BUFFER, which
    // leaves the required size in needed.
    if (!GetTokenInformation(token, infoClass, nullptr, 0, &needed))
    {
        DWORD error = GetLastError();
        if (error != ERROR_INSUFFICIENT_BUFFER)
            return FailTokenInformation(GetTokenInformationFirstCall, error, buffer, noThrow);
    }
    // The information may grow between two calls; a read that is too short updates needed, and the
    // loop resizes and tries again. After 1000 retries, that is at the 1001st short read, it gives
    // up.
    for (DWORD retries = 0;;)
    {
        buffer.resize(needed);
        if (GetTokenInformation(token, infoClass, buffer.empty() ? nullptr : buffer.data(),
                                static_cast<DWORD>(buffer.size()), &needed))
            return true;
        DWORD error = GetLastError();
        if (error != ERROR_INSUFFICIENT_BUFFER || ++retries > MaxTokenInformationRetries)
            return FailTokenInformation(GetTokenInformationSecondCall, error, buffer, noThrow);
    }
}
