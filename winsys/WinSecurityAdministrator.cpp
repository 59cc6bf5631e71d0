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
class AdministratorsGroupSid
{
public:
    AdministratorsGroupSid()
    {
        SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
        if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                      0, 0, &sid_))
        {
            sid_ = nullptr;
            throw InstallError(FailedCallText(AllocateAndInitializeSidCall) + WindowsErrorText(GetLastError()));
        }
        if (!sid_)
            throw InstallError(FailedCallText(AllocateAndInitializeSidCall) + L"NULL SID returned.");
        if (!IsValidSid(sid_))
            throw InstallError(FailedCallText(AllocateAndInitializeSidCall) + L"Invalid SID returned.");
    }
    ~AdministratorsGroupSid()
    {
        if (sid_)
            FreeSid(sid_);
    }
    AdministratorsGroupSid(const AdministratorsGroupSid&) = delete;
    AdministratorsGroupSid& operator=(const AdministratorsGroupSid&) = delete;

    PSID Get() const { return sid_; }

private:
    PSID sid_ = nullptr;
};

} // namespace

bool IsAdministrator(bool valueOnFailure)
{
    try
    {
        AdministratorsGroupSid administrators;
        Ravix::UniqueHandle token;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put()))
            throw InstallError(FailedCallText(OpenProcessTokenCall) + WindowsErrorText(GetLastError()));
        std::vector<BYTE> buffer;
        ReadTokenInformation(TokenGroups, token.get(), buffer, false);
        const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
        for (DWORD i = 0; i < groups->GroupCount; ++i)
        {
            PSID sid = groups->Groups[i].Sid;
            if (IsValidSid(sid) && EqualSid(sid, administrators.Get()))
                return true;
        }
        return false;
    }
    catch (const std::exception&)
    {
        return valueOnFailure;
    }
}
