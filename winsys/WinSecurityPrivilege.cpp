/*
 * Switches named privileges on and off in the process token and counts their holders, so that only
 * the first Enable and the last Release adjust the token. Each record is looked up in the token on
 * first use and keeps what it found, failure included. One lock covers state, count and token
 * change together. PrivilegeUse ties one hold to a scope: its destructor releases only what its
 * own Enable obtained.
 */
#include "winsys/WinSecurityPrivilege.h"
#include <cstring>
#include <vector>
#include "foundation/Assert.h"
#include "foundation/CallNames.h"
#include "winsys/UniqueHandle.h"
#include "winsys/WinSecurity.h"

namespace {
// One lock for all privilege records: counts and token adjustments must not interleave.
class PrivilegeLock
{
public:
    PrivilegeLock() { EnterCriticalSection(&Section()); }
    ~PrivilegeLock() { LeaveCriticalSection(&Section()); }
    PrivilegeLock(const PrivilegeLock&) = delete;
    PrivilegeLock& operator=(const PrivilegeLock&) = delete;

private:
    static CRITICAL_SECTION& Section()
    {
        static struct Holder
        {
            Holder() { InitializeCriticalSection(&section); }
            CRITICAL_SECTION section;
        } holder;
        return holder.section;
    }
};

// The process token for adjusting privileges; empty when it cannot be opened.
Ravix::UniqueHandle OpenAdjustToken()
{
    Ravix::UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.put()))
        token.release();
    return token;
}

bool Adjust(HANDLE token, const LUID& luid, DWORD attributes)
{
    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Luid = luid;
    privileges.Privileges[0].Attributes = attributes;
    return AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) != FALSE;
}

// Created at start-up, so that the records exist before any use.
Privilege& Record(int index)
{
    static Privilege records[] = {Privilege(L"SeTcbPrivilege"), Privilege(L"SeShutdownPrivilege"),
                                  Privilege(L"SeTakeOwnershipPrivilege"), Privilege(L"SeRestorePrivilege")};
    return records[index];
}
const bool recordsCreated = (Record(0), true);
} // namespace

Privilege& TcbPrivilege()
{
    return Record(0);
}
Privilege& ShutdownPrivilege()
{
    return Record(1);
}
Privilege& TakeOwnershipPrivilege()
{
    return Record(2);
}
Privilege& RestorePrivilege()
{
    return Record(3);
}

void Privilege::MarkUnusable(const wchar_t* errorCall, DWORD errorCode)
{
    state_ = Unusable;
    errorCall_ = errorCall;
    errorCode_ = errorCode;
}

void Privilege::LookUp(HANDLE token)
{
    if (!LookupPrivilegeValueW(nullptr, name_.c_str(), &luid_))
    {
        MarkUnusable(LookupPrivilegeValueCall, GetLastError());
        return;
    }
    std::vector<BYTE> buffer;
    if (!ReadTokenInformation(TokenPrivileges, token, buffer, true))
    {
        MarkUnusable(GetTokenInformationCall, GetLastError());
        return;
    }
    const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
    for (DWORD i = 0; i < privileges->PrivilegeCount; ++i)
    {
        const LUID_AND_ATTRIBUTES& entry = privileges->Privileges[i];
        if (std::memcmp(&entry.Luid, &luid_, sizeof(LUID)) != 0)
            continue;
        if (entry.Attributes & SE_PRIVILEGE_REMOVED)
            break;
        state_ = (entry.Attributes & SE_PRIVILEGE_ENABLED) ? Enabled : Held;
        return;
    }
    // Reached when the token does not list the privilege or marks it removed; no API call failed,
    // so there is no call name to keep.
    MarkUnusable(nullptr, ERROR_PRIVILEGE_NOT_HELD);
}

bool Privilege::Enable()
{
    PrivilegeLock lock;
    // Already on: only the count rises. Two Enable calls give a count of 2, and the token stays
    // unchanged until the second Release.
    if (state_ == Enabled)
    {
        ++count_;
        return true;
    }
    const Ravix::UniqueHandle token = OpenAdjustToken();
    // The state is untouched here, so a later call tries again, unlike a failed lookup, which is
    // final.
    if (!token.get())
        return false;
    if (state_ == NotLookedUp)
        LookUp(token.get());
    if (state_ == Unusable)
    {
        // Sets the stored code again, because on later calls no lookup runs that could set the
        // last error.
        SetLastError(errorCode_);
        return false;
    }
    if (!Adjust(token.get(), luid_, SE_PRIVILEGE_ENABLED))
        return false;
    state_ = Enabled;
    count_ = 1;
    return true;
}

void Privilege::Release()
{
    PrivilegeLock lock;
    TN_ASSERT(count_ != 0);
    // Only the step from 1 to 0 goes on to the token; a count already at 0 must not wrap round.
    if (count_ == 0 || --count_ != 0)
        return;
    const Ravix::UniqueHandle token = OpenAdjustToken();
    // If disabling fails, the state stays Enabled with a count of 0, and the next Enable simply
    // counts from there.
    if (token.get() && Adjust(token.get(), luid_, 0))
        state_ = Held;
}

bool PrivilegeUse::Enable()
{
    // Asking the record only once keeps this object to one hold, matching the single Release in
    // the destructor.
    if (!requested_)
    {
        requested_ = true;
        enabled_ = privilege_.Enable();
    }
    return enabled_;
}
