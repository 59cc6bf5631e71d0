#include "programs/uninst/UninstallSiteLock.h"

#include <tlhelp32.h>

#include "foundation/Console.h"
#include "winsys/UniqueHandle.h"
#include "core/SiteNames.h"

using namespace UninstallSiteLockText;

namespace {
// How often a waiting uninstallation looks whether the site is still there.
constexpr DWORD SiteGoneCheckMs = 250;
} // namespace

std::unique_ptr<Ravix::CMutexLock> LockSiteForUninstallation(const UninstallArguments& arguments,
                                                             const std::function<bool()>& siteGone,
                                                             const std::wstring& goneText)
{
    if (arguments.callerProcess != 0)
    {
        const Ravix::UniqueHandle holder(
            OpenEventW(SYNCHRONIZE, FALSE, SiteLockHolderName(arguments.keyName, arguments.callerProcess).c_str()));
        if (holder)
            return nullptr;
    }
    std::unique_ptr<Ravix::CMutexLock> lock;
    try
    {
        lock = std::make_unique<Ravix::CMutexLock>(SiteLockName(arguments.keyName));
        if (!lock->Acquired())
        {
            PrintLine(std::wstring(Waiting) + arguments.keyName + std::wstring(WaitingEnd));
            for (DWORD waited = 0;
                 !lock->Wait(siteGone ? SiteGoneCheckMs : SiteLockWaitMs) && siteGone && waited < SiteLockWaitMs;
                 waited += SiteGoneCheckMs)
            {
                if (siteGone())
                    throw SiteGoneError(goneText);
            }
        }
    }
    catch (const SiteGoneError&)
    {
        throw;
    }
    catch (const WException& e)
    {
        throw SiteBusyError(std::wstring(e.Description()));
    }
    if (!lock->Acquired())
        throw SiteBusyError(std::wstring(Busy) + arguments.keyName + std::wstring(BusyEnd));
    return lock;
}

DWORD ParentProcessId()
{
    const Ravix::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot)
        return 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    const DWORD self = GetCurrentProcessId();
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry))
        if (entry.th32ProcessID == self)
            return entry.th32ParentProcessID;
    return 0;
}
