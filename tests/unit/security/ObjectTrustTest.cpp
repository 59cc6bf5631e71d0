/*
 * Checks how the owner and access list of a folder are judged against a set of trusted accounts.
 * SDDL text is parsed into real descriptors, and their owner and list pointers go straight to
 * JudgeObject, so the table rows need no folder on disk; the reason, principal and rights in the
 * verdict are compared with the row. Further tests judge an owner alone, a real temporary folder,
 * the display text of principals, and the descriptor the product puts on its own objects, which
 * has to pass the same judgement.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <string>

#include "winsys/AdministratorsOnlyDescriptor.h"
#include "winsys/ObjectTrust.h"
#include "testsupport/TempDir.h"
#include "tests/unit/security/SecuritySeams.h"

namespace {

// The account Wine runs everything as, and another user of the machine.
constexpr const wchar_t* WineUser = L"S-1-5-21-0-0-0-1000";
constexpr const wchar_t* OtherUser = L"S-1-5-21-1-2-3-1001";
constexpr const wchar_t* TrustedInstaller = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

// Parses SID text into a Sid. The system allocates raw, so it is freed here, and the result
// depends on the assignment taking its own copy before that. Text that does not parse records a
// test failure but does not stop the caller.
Sid SidOf(const std::wstring& text)
{
    PSID raw = nullptr;
    EXPECT_TRUE(ConvertStringSidToSidW(text.c_str(), &raw)) << text;
    Sid sid;
    sid = raw;
    LocalFree(raw);
    return sid;
}

// A descriptor written in SDDL, with its owner and list as GetNamedSecurityInfoW hands them out.
class Descriptor
{
public:
    // The owner and list are not separate allocations: they point into descriptor_ and last as
    // long as this object does. An O: or D: part left out of the SDDL gives a null pointer.
    explicit Descriptor(const std::wstring& sddl)
    {
        EXPECT_TRUE(
            ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor_, nullptr))
            << sddl;
        BOOL defaulted = FALSE, present = FALSE;
        GetSecurityDescriptorOwner(descriptor_, &owner_, &defaulted);
        GetSecurityDescriptorDacl(descriptor_, &present, &dacl_, &defaulted);
        // An absent list and an empty one are opposites. "O:BA" has no D: part, so dacl_ is null,
        // which Windows takes as full access for everyone; "D:P" gives a list without entries,
        // which grants nothing.
        if (!present)
            dacl_ = nullptr;
    }
    ~Descriptor() { LocalFree(descriptor_); }
    // A copy would free the same descriptor a second time.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    PSID Owner() const { return owner_; }
    PACL Dacl() const { return dacl_; }

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
    PSID owner_ = nullptr;
    PACL dacl_ = nullptr;
};

// One folder to judge: the SDDL it carries, the account that is trusted besides the built-in
// principals, and the expected verdict. The rights are compared as one string, so they need the
// order and the ", " separator that Names produces.
struct FolderCase
{
    const char* name;
    std::wstring sddl;
    std::wstring account;
    TrustVerdict::Reason reason;
    std::wstring principal; // SID text; empty when safe
    std::wstring rights; // names of the unsafe rights found
};

// These are wstring objects so that they can be joined to literals with +. They stand above
// FolderCases because objects in one file are initialised from top to bottom, and the table reads
// them.
const std::wstring TI = TrustedInstaller;
const std::wstring Other = OtherUser;
const std::wstring Wine = WineUser;

// Entries are weighed in list order, and a denial counts only against grants after it. D 0x10000
// followed by FA leaves WRITE_DAC, WRITE_OWNER and FILE_DELETE_CHILD; A 0x10000 followed by D
// 0x10000 leaves DELETE granted. A denial for WD (Everyone) also covers AU (Authenticated Users),
// so D 0x10040, which is DELETE 0x10000 plus FILE_DELETE_CHILD 0x40, cancels the same mask for AU.
// Entries marked IO apply to children, not to the folder judged.
const FolderCase FolderCases[] = {
    {"Wine's default folder", L"O:" + Wine + L"D:(A;OICI;FA;;;SY)(A;OICI;FA;;;" + Wine + L")(A;OICI;0x1200a9;;;WD)",
     Wine, TrustVerdict::Safe, L"", L""},
    {"Program Files",
     L"O:" + TI + L"D:P(A;;FA;;;" + TI + L")(A;CIIO;GA;;;" + TI +
         L")(A;;0x1301bf;;;SY)(A;OICIIO;GA;;;SY)(A;;0x1301bf;;;BA)(A;OICIIO;GA;;;BA)"
         L"(A;;0x1200a9;;;BU)(A;OICIIO;GXGR;;;BU)(A;OICIIO;GA;;;CO)",
     Wine, TrustVerdict::Safe, L"", L""},
    {"volume root: users add folders, modify only what they create",
     L"O:SYD:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)(A;;0x4;;;AU)(A;OICIIO;0xe0010000;;;AU)", Wine,
     TrustVerdict::Safe, L"", L""},
    {"owned by another user", L"O:" + Other + L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", Wine,
     TrustVerdict::UntrustedOwner, Other, L""},
    {"owner judged before a list that gives him nothing", L"O:" + Other + L"D:P", Wine, TrustVerdict::UntrustedOwner,
     Other, L""},
    {"Authenticated Users granted DELETE", L"O:BAD:(A;OICI;FA;;;BA)(A;;0x10000;;;AU)", Wine,
     TrustVerdict::UntrustedAccess, L"S-1-5-11", L"DELETE"},
    {"Users granted full control (generic)", L"O:BAD:(A;OICI;FA;;;BA)(A;OICI;GA;;;BU)", Wine,
     TrustVerdict::UntrustedAccess, L"S-1-5-32-545", L"DELETE, WRITE_DAC, WRITE_OWNER, FILE_DELETE_CHILD"},
    {"Users granted generic write: no delete, no re-permission", L"O:BAD:(A;OICI;FA;;;BA)(A;OICI;GW;;;BU)", Wine,
     TrustVerdict::Safe, L"", L""},
    {"another user granted WRITE_DAC", L"O:SYD:(A;;0x40000;;;" + Other + L")", Wine, TrustVerdict::UntrustedAccess,
     Other, L"WRITE_DAC"},
    {"Everyone granted WRITE_OWNER and FILE_DELETE_CHILD", L"O:SYD:(A;;0x80040;;;WD)", Wine,
     TrustVerdict::UntrustedAccess, L"S-1-1-0", L"WRITE_OWNER, FILE_DELETE_CHILD"},
    {"full control inherit-only: not on the folder itself", L"O:BAD:(A;OICI;FA;;;BA)(A;OICIIO;FA;;;WD)", Wine,
     TrustVerdict::Safe, L"", L""},
    {"no access list: Everyone may do everything", L"O:BA", Wine, TrustVerdict::UntrustedAccess, L"S-1-1-0",
     L"DELETE, WRITE_DAC, WRITE_OWNER, FILE_DELETE_CHILD"},
    {"Everyone denied first", L"O:BAD:(D;;0x10040;;;WD)(A;;0x10040;;;AU)", Wine, TrustVerdict::Safe, L"", L""},
    {"the user denied part of what he is granted", L"O:BAD:(D;;0x10000;;;" + Other + L")(A;;FA;;;" + Other + L")", Wine,
     TrustVerdict::UntrustedAccess, Other, L"WRITE_DAC, WRITE_OWNER, FILE_DELETE_CHILD"},
    {"a denial after the grant does not take it back", L"O:BAD:(A;;0x10000;;;AU)(D;;0x10000;;;WD)", Wine,
     TrustVerdict::UntrustedAccess, L"S-1-5-11", L"DELETE"},
    {"creator owner's entry on the folder itself grants nothing", L"O:BAD:(A;;FA;;;CO)(A;;FA;;;S-1-3-4)", Wine,
     TrustVerdict::Safe, L"", L""},
    {"TrustedInstaller and SYSTEM own and hold everything", L"O:" + TI + L"D:(A;;FA;;;" + TI + L")(A;;FA;;;SY)", Wine,
     TrustVerdict::Safe, L"", L""},
    {"Wine's default seen by another installing account", L"O:" + Wine + L"D:(A;OICI;FA;;;" + Wine + L")",
     L"S-1-5-21-9-9-9-500", TrustVerdict::UntrustedOwner, Wine, L""},
    {"Wine's user granted full access, seen by another installing account",
     L"O:BAD:(A;OICI;FA;;;SY)(A;OICI;FA;;;" + Wine + L")", L"S-1-5-21-9-9-9-500", TrustVerdict::UntrustedAccess, Wine,
     L"DELETE, WRITE_DAC, WRITE_OWNER, FILE_DELETE_CHILD"},
};

TEST(ObjectTrust, JudgesAFolderByItsOwnerAndTheEntriesThatApplyToIt)
{
    for (const FolderCase& row : FolderCases)
    {
        SCOPED_TRACE(row.name);
        const Descriptor descriptor(row.sddl);
        const TrustedPrincipals trusted(SidOf(row.account));
        const TrustVerdict verdict = JudgeObject(descriptor.Owner(), descriptor.Dacl(), trusted, FolderUnsafeRights());
        EXPECT_EQ(verdict.reason, row.reason);
        // A Safe verdict has no principal to print, so the row's empty text is matched without
        // calling SidText.
        EXPECT_EQ(verdict.IsSafe() ? std::wstring() : SidText(verdict.principal.Get()), row.principal);
        EXPECT_EQ(FolderUnsafeRights().Names(verdict.rights), row.rights);
    }
}

// With no owner to distrust, the verdict is left to the access list. The table also shows that the
// Users group (S-1-5-32-545) is refused as an owner while Administrators (S-1-5-32-544) is
// accepted.
TEST(ObjectTrust, AnAbsentOwnerIsNotHostile)
{
    const TrustedPrincipals trusted(SidOf(WineUser));
    struct OwnerCase
    {
        const wchar_t* owner; // null: none
        TrustVerdict::Reason reason;
    } const cases[] = {
        {nullptr, TrustVerdict::Safe},
        {L"S-1-5-32-544", TrustVerdict::Safe},
        {L"S-1-5-18", TrustVerdict::Safe},
        {TrustedInstaller, TrustVerdict::Safe},
        {WineUser, TrustVerdict::Safe},
        {OtherUser, TrustVerdict::UntrustedOwner},
        {L"S-1-5-32-545", TrustVerdict::UntrustedOwner},
    };
    for (const OwnerCase& row : cases)
    {
        SCOPED_TRACE(row.owner ? row.owner : L"none");
        const Sid owner = row.owner ? SidOf(row.owner) : Sid();
        EXPECT_EQ(JudgeOwner(owner.Get(), trusted).reason, row.reason);
    }
    // A named object under Wine: no owner, a list of the administrators only.
    const Descriptor named(L"D:(A;;GA;;;SY)(A;;GA;;;BA)");
    EXPECT_TRUE(JudgeObject(named.Owner(), named.Dacl(), trusted, FolderUnsafeRights()).IsSafe());
}

TEST(ObjectTrust, WinesRealFolderPassesForThisProcess)
{
    testsupport::TempDir dir;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoW(dir.Path().c_str(), SE_FILE_OBJECT,
                                    OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr, &dacl,
                                    nullptr, &descriptor),
              DWORD(ERROR_SUCCESS));
    // The owner and dacl pointers lead into descriptor, so the judging has to come before
    // LocalFree.
    const TrustVerdict verdict = JudgeObject(owner, dacl, TrustedPrincipals::OfThisProcess(), FolderUnsafeRights());
    EXPECT_TRUE(verdict.IsSafe()) << SidText(verdict.principal.Get());
    LocalFree(descriptor);
    EXPECT_FALSE(TrustedPrincipals::OfThisProcess().Account().Empty());
}

TEST(ObjectTrust, NamesAPrincipalByAccountWhereItHasOne)
{
    // A SID without an account is shown as bare SID text. One with an account is shown as the name
    // with the SID in brackets; searching for a part of the text leaves room for a domain prefix
    // such as BUILTIN\.
    EXPECT_EQ(PrincipalText(SidOf(OtherUser).Get()), OtherUser);
    const std::wstring administrators = PrincipalText(AdministratorsSid().Get());
    EXPECT_NE(administrators.find(L"Administrators (S-1-5-32-544)"), std::wstring::npos) << administrators;
}

TEST(AdministratorsOnlyDescriptor, GrantsAdministratorsAndSystemOnlyInAProtectedList)
{
    // Folders and registry keys have children, so their entries carry both inherit flags; the
    // named object's entries carry none.
    constexpr BYTE Inherited = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    struct KindCase
    {
        AdministratorsOnlyDescriptor::Kind kind;
        DWORD access;
        BYTE flags;
    } const cases[] = {
        {AdministratorsOnlyDescriptor::NamedObject, GENERIC_ALL, 0},
        {AdministratorsOnlyDescriptor::RegistryKey, KEY_ALL_ACCESS, Inherited},
        {AdministratorsOnlyDescriptor::Folder, FILE_ALL_ACCESS, Inherited},
    };
    for (const KindCase& row : cases)
    {
        SCOPED_TRACE(row.kind);
        const AdministratorsOnlyDescriptor descriptor(row.kind);
        const SECURITY_ATTRIBUTES attributes = descriptor.Attributes();
        EXPECT_EQ(attributes.nLength, sizeof(SECURITY_ATTRIBUTES));
        EXPECT_FALSE(attributes.bInheritHandle);
        const CapturedDescriptor captured = CapturedDescriptor::Of(attributes.lpSecurityDescriptor);
        // The protected flag keeps entries of a parent from being inherited and widening the list.
        EXPECT_EQ(captured.Control() & (SE_DACL_PRESENT | SE_DACL_PROTECTED), SE_DACL_PRESENT | SE_DACL_PROTECTED);
        // Vectors are compared by position, so SYSTEM has to come first and no further entry may
        // follow.
        const std::vector<DecodedAce> expected = {
            {L"S-1-5-18", row.access, row.flags, ACCESS_ALLOWED_ACE_TYPE},
            {L"S-1-5-32-544", row.access, row.flags, ACCESS_ALLOWED_ACE_TYPE},
        };
        EXPECT_EQ(captured.Dacl(), expected);
        EXPECT_EQ(DecodeAcl(descriptor.Dacl()), expected);
        // What it protects passes the judgement with nobody's account trusted.
        EXPECT_TRUE(JudgeObject(nullptr, descriptor.Dacl(), TrustedPrincipals(Sid()), FolderUnsafeRights()).IsSafe());
    }
}

} // namespace
