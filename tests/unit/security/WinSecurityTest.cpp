/*
 * Checks the wrappers for SIDs, access lists, security descriptors, tokens and privileges by
 * comparing SID text, decoded entries, error names and the attributes passed on to Windows. The
 * SID and descriptor tests work on real Windows structures, while most token and privilege tests
 * put a seam in place of the system call for as long as the seam object is in scope.
 * ShutdownPrivilege() and TcbPrivilege() give the same object at each call, so a test has to
 * release what it enabled or the next one starts with a wrong holder count.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "foundation/WException.h"
#include "winsys/WinSecurity.h"
#include "winsys/WinSecurityPrivilege.h"
#include "tests/unit/security/SecuritySeams.h"
#include "tests/unit/security/TokenSeam.h"

namespace {

TEST(Sid, WellKnownSidsHaveTheirStandardValues)
{
    EXPECT_EQ(SidText(LocalSystemSid().Get()), L"S-1-5-18");
    EXPECT_EQ(SidText(AdministratorsSid().Get()), L"S-1-5-32-544");
    EXPECT_EQ(SidText(AuthenticatedUsersSid().Get()), L"S-1-5-11");
    EXPECT_EQ(SidText(EveryoneSid().Get()), L"S-1-1-0");
    EXPECT_EQ(SidText(CreatorOwnerSid().Get()), L"S-1-3-0");
}

TEST(Sid, SetFillsTheRemainingSubAuthoritiesWithZero)
{
    Sid sid;
    // The first argument is the number of subauthorities and the second the authority. With 4
    // announced and only 21 and 7 given, the last two are zero, which gives S-1-5-21-7-0-0.
    sid.Set(4, 5, 21, 7);
    EXPECT_EQ(SidText(sid.Get()), L"S-1-5-21-7-0-0");
    sid.Set(8, 5, 1, 2);
    EXPECT_EQ(SidText(sid.Get()), L"S-1-5-1-2-0-0-0-0-0-0");
}

TEST(Sid, SetRejectsCountsOutsideOneToEight)
{
    Sid sid;
    // 0 and 9 are the nearest counts outside the range; the upper limit 8 itself is accepted in
    // the test above.
    for (int count : {0, 9})
    {
        try
        {
            sid.Set(count, 5, 18);
            FAIL() << count;
        }
        catch (const WStrException& error)
        {
            EXPECT_EQ(error.Description(),
                      L"Sid::Set() - invalid subauthority count (" + std::to_wstring(count) + L")");
        }
    }
    // Both rejected calls must leave the object as it was, which here means without a SID.
    EXPECT_TRUE(sid.Empty());
}

TEST(Sid, AssigningARawSidCopiesItAndNullEmpties)
{
    Sid sid;
    EXPECT_EQ(sid.Get(), nullptr);
    sid = AdministratorsSid().Get();
    // Different addresses with equal contents show that the assignment copied the SID instead of
    // keeping the caller's pointer.
    EXPECT_NE(sid.Get(), AdministratorsSid().Get());
    EXPECT_TRUE(EqualSid(sid.Get(), AdministratorsSid().Get()));
    // The cast gives the null the type PSID, so the assignment from a raw SID is the one
    // exercised.
    sid = static_cast<PSID>(nullptr);
    EXPECT_TRUE(sid.Empty());
    EXPECT_EQ(sid.Get(), nullptr);
}

TEST(SecurityDescriptor, HoldsAProtectedDaclAndFormsAttributes)
{
    ExplicitAccessList entries;
    entries.Add(EveryoneSid(), GENERIC_READ);
    entries.Add(CreatorOwnerSid(), GENERIC_ALL);
    OwnedAcl acl;
    acl.Build(entries);
    SecurityDescriptor descriptor;
    descriptor.SetDacl(acl.Get());
    descriptor.ProtectDacl();
    // The mask drops the other control bits, so only the presence and the protection of the DACL
    // are compared.
    EXPECT_EQ(descriptor.Control() & (SE_DACL_PRESENT | SE_DACL_PROTECTED), SE_DACL_PRESENT | SE_DACL_PROTECTED);
    SECURITY_ATTRIBUTES attributes = descriptor.Attributes();
    // 12 is the size of SECURITY_ATTRIBUTES in a 32-bit build: a 4-byte length, a 4-byte pointer
    // and a 4-byte BOOL. A 64-bit build would give 24.
    EXPECT_EQ(attributes.nLength, 12u);
    // The attributes point at the descriptor itself and hold no copy, so the descriptor has to
    // outlive them.
    EXPECT_EQ(attributes.lpSecurityDescriptor, descriptor.Get());
    EXPECT_FALSE(attributes.bInheritHandle);
    // Add() was given only a SID and an access mask, so both inheritance flags and the allow type
    // come from the defaults. The vector comparison also fixes the order of the entries.
    const std::vector<DecodedAce> expected = {
        {L"S-1-1-0", GENERIC_READ, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, ACCESS_ALLOWED_ACE_TYPE},
        {L"S-1-3-0", GENERIC_ALL, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, ACCESS_ALLOWED_ACE_TYPE},
    };
    EXPECT_EQ(CapturedDescriptor::Of(descriptor.Get()).Dacl(), expected);
    // Rebuilding replaces the entries.
    ExplicitAccessList one;
    one.Add(LocalSystemSid(), GENERIC_ALL);
    acl.Build(one);
    // One entry, not three: Build() starts a new list instead of appending to the two entries
    // built before.
    EXPECT_EQ(DecodeAcl(acl.Get()).size(), 1u);
}

TEST(ProtectedDaclDescriptor, HoldsExactlyTheEntriesInAProtectedDacl)
{
    ExplicitAccessList entries;
    entries.Add(LocalSystemSid(), KEY_ALL_ACCESS);
    entries.Add(AdministratorsSid(), KEY_ALL_ACCESS);
    const ProtectedDaclDescriptor descriptor(entries);
    const SECURITY_ATTRIBUTES attributes = descriptor.Attributes();
    EXPECT_EQ(attributes.nLength, 12u);
    EXPECT_FALSE(attributes.bInheritHandle);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    // Reads the control bits through the attributes, the way a Windows call receiving them would.
    // A failed read ends the test, since control would still be 0.
    ASSERT_TRUE(GetSecurityDescriptorControl(attributes.lpSecurityDescriptor, &control, &revision));
    EXPECT_EQ(control & (SE_DACL_PRESENT | SE_DACL_PROTECTED), SE_DACL_PRESENT | SE_DACL_PROTECTED);
    const std::vector<DecodedAce> expected = {
        {L"S-1-5-18", KEY_ALL_ACCESS, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, ACCESS_ALLOWED_ACE_TYPE},
        {L"S-1-5-32-544", KEY_ALL_ACCESS, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, ACCESS_ALLOWED_ACE_TYPE},
    };
    EXPECT_EQ(CapturedDescriptor::Of(attributes.lpSecurityDescriptor).Dacl(), expected);
}

TEST(ReadTokenInformation, ReadsTheRealToken)
{
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    std::vector<BYTE> buffer;
    EXPECT_TRUE(ReadTokenInformation(TokenUser, token, buffer, false));
    // The SID pointer inside TOKEN_USER points into the same buffer, so the buffer must stay alive
    // and unchanged while the SID is used.
    EXPECT_TRUE(IsValidSid(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid));
    CloseHandle(token);
}

TEST(ReadTokenInformation, NamesTheFailedCall)
{
    // Starts with four bytes so that the later check for an empty buffer proves that a failed read
    // clears it.
    std::vector<BYTE> buffer(4, 1);
    {
        // Each answer consists of the bytes to deliver and an error code. The inner block removes
        // this seam before the growing one is set up.
        TokenSeam token([](TOKEN_INFORMATION_CLASS) { return TokenSeam::Answer{{}, ERROR_ACCESS_DENIED}; });
        try
        {
            ReadTokenInformation(TokenGroups, nullptr, buffer, false);
            FAIL();
        }
        catch (const SystemError& error)
        {
            EXPECT_EQ(error.CallName(), L"GetTokenInformation(first)");
            EXPECT_EQ(error.Code(), DWORD(ERROR_ACCESS_DENIED));
        }
        EXPECT_TRUE(buffer.empty());
        SetLastError(0);
        // With true as the last argument a failure is returned as false with the error left in
        // GetLastError(); with false the same failure is thrown.
        EXPECT_FALSE(ReadTokenInformation(TokenGroups, nullptr, buffer, true));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    }
    // A token whose information keeps growing.
    size_t size = 8;
    // Each query finds 4 bytes more than the one before: 12, then 16, then 20. A buffer sized from
    // one answer is therefore too small for the next.
    TokenSeam growing([&size](TOKEN_INFORMATION_CLASS) { return TokenSeam::Answer{std::vector<BYTE>(size += 4), 0}; });
    try
    {
        ReadTokenInformation(TokenGroups, nullptr, buffer, false);
        FAIL();
    }
    catch (const SystemError& error)
    {
        EXPECT_EQ(error.CallName(), L"GetTokenInformation(second)");
        EXPECT_EQ(error.Code(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    }
    // The read has to retry many times before it gives up, yet it must give up, or this test would
    // never end.
    EXPECT_GT(growing.Calls(), 1000);
}

// Records AdjustTokenPrivileges without changing the token.
class AdjustSeam
{
public:
    // The hook needs a plain function, so Adjust finds its object through the static pointer. Only
    // one AdjustSeam may exist at a time.
    AdjustSeam() : hook_("AdjustTokenPrivileges", &Adjust) { active = this; }
    ~AdjustSeam() { active = nullptr; }
    std::vector<DWORD> attributes;

private:
    static BOOL WINAPI Adjust(HANDLE, BOOL, PTOKEN_PRIVILEGES privileges, DWORD, PTOKEN_PRIVILEGES, PDWORD)
    {
        EXPECT_EQ(privileges->PrivilegeCount, 1u);
        active->attributes.push_back(privileges->Privileges[0].Attributes);
        // AdjustTokenPrivileges can return TRUE without having assigned the privilege and tells
        // the difference through GetLastError(), so the replacement must set success explicitly.
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    static inline AdjustSeam* active = nullptr;
    testsupport::ImportHook<decltype(&::AdjustTokenPrivileges)> hook_;
};

TEST(Privilege, IsDisabledOnlyWhenTheLastHolderReleasesIt)
{
    AdjustSeam adjust;
    Privilege& shutdown = ShutdownPrivilege();
    ASSERT_TRUE(shutdown.Enable());
    EXPECT_EQ(shutdown.CurrentState(), Privilege::Enabled);
    ASSERT_TRUE(shutdown.Enable());
    EXPECT_EQ(shutdown.HolderCount(), 2u);
    // Two holders but one recorded call: the second Enable() only raises the count.
    EXPECT_EQ(adjust.attributes, std::vector<DWORD>{SE_PRIVILEGE_ENABLED});
    shutdown.Release();
    EXPECT_EQ(adjust.attributes, std::vector<DWORD>{SE_PRIVILEGE_ENABLED});
    EXPECT_EQ(shutdown.CurrentState(), Privilege::Enabled);
    shutdown.Release();
    // The last release sends attributes 0, which disables the privilege. The state goes back to
    // Held, so it can be enabled again.
    EXPECT_EQ(adjust.attributes, (std::vector<DWORD>{SE_PRIVILEGE_ENABLED, 0}));
    EXPECT_EQ(shutdown.CurrentState(), Privilege::Held);
    EXPECT_EQ(shutdown.HolderCount(), 0u);
}

TEST(PrivilegeUse, EnablesOnceAndReleasesAtScopeEnd)
{
    AdjustSeam adjust;
    {
        PrivilegeUse use(ShutdownPrivilege());
        EXPECT_TRUE(use.Enable());
        EXPECT_TRUE(use.Enable());
        // Still one holder after two calls, so the single release at the end of the block brings
        // the count back to 0.
        EXPECT_EQ(ShutdownPrivilege().HolderCount(), 1u);
    }
    EXPECT_EQ(ShutdownPrivilege().HolderCount(), 0u);
    EXPECT_EQ(adjust.attributes, (std::vector<DWORD>{SE_PRIVILEGE_ENABLED, 0}));
}

TEST(Privilege, APrivilegeTheTokenLacksIsUnusableForGood)
{
    AdjustSeam adjust;
    TokenSeam token([](TOKEN_INFORMATION_CLASS infoClass) {
        EXPECT_EQ(infoClass, TokenPrivileges);
        TOKEN_PRIVILEGES none = {};
        // An empty privilege list stands for a token that was never granted the privilege, which
        // is different from one where it is merely disabled.
        none.PrivilegeCount = 0;
        const BYTE* bytes = reinterpret_cast<const BYTE*>(&none);
        return TokenSeam::Answer{std::vector<BYTE>(bytes, bytes + sizeof none), 0};
    });
    Privilege& tcb = TcbPrivilege();
    SetLastError(0);
    EXPECT_FALSE(tcb.Enable());
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PRIVILEGE_NOT_HELD));
    EXPECT_EQ(tcb.CurrentState(), Privilege::Unusable);
    int calls = token.Calls();
    EXPECT_FALSE(tcb.Enable());
    // The unchanged call count shows that Unusable is remembered and the token is not read again.
    // The state stays with the shared object, so later code in this process cannot enable it
    // either.
    EXPECT_EQ(token.Calls(), calls);
    EXPECT_TRUE(adjust.attributes.empty());
    PrivilegeUse use(tcb);
    EXPECT_FALSE(use.Enable());
}

} // namespace
