/*
 * Tells whether the process token lists the Administrators group, by reading the token's groups
 * and comparing them with a newly allocated SID. Failures on the way are raised as exceptions, and
 * the catch at the end turns them into valueOnFailure, so the caller decides how an unknown answer
 * counts.
 */
#include "winsys/WinSecurityAdministrator.h"
#include <windows.h>
#include <exception>
#include <vector>
#include "foundation/CallNames.h"
#include "foundation/WException.h"
#include "foundation/WindowsErrorText.h"
#include "winsys/UniqueHandle.h"
#include "winsys/WinSecurity.h"

namespace {
// The SID of the Administrators group, allocated for the caller.
Ravix::UniqueSid AdministratorsGroupSid()
{
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID allocated = nullptr;
    if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                  0, &allocated))
        throw InstallError(FailedCallText(AllocateAndInitializeSidCall) + WindowsErrorText(GetLastError()));
    // Owned from here on, so the SID is freed even when one of the checks below raises.
    Ravix::UniqueSid sid(allocated);
    if (!sid)
        throw InstallError(FailedCallText(AllocateAndInitializeSidCall) + L"NULL SID returned.");
    if (!IsValidSid(sid.get()))
        throw InstallError(FailedCallText(AllocateAndInitializeSidCall) + L"Invalid SID returned.");
    return sid;
}

} // namespace

bool IsAdministrator(bool valueOnFailure)
{
    try
    {
        const Ravix::UniqueSid administrators = AdministratorsGroupSid();
        Ravix::UniqueHandle token;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put()))
            throw InstallError(FailedCallText(OpenProcessTokenCall) + WindowsErrorText(GetLastError()));
        std::vector<BYTE> buffer;
        ReadTokenInformation(TokenGroups, token.get(), buffer, false);
        // TOKEN_GROUPS is a count followed by that many entries, whose Sid pointers lead back into
        // buffer; buffer must stay unchanged during the loop.
        const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
        for (DWORD i = 0; i < groups->GroupCount; ++i)
        {
            PSID sid = groups->Groups[i].Sid;
            if (IsValidSid(sid) && EqualSid(sid, administrators.get()))
                return true;
        }
        return false;
    }
    catch (const std::exception&)
    {
        return valueOnFailure;
    }
}
