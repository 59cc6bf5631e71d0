#include "programs/uninst/UninstallSiteLock.h"

#include "foundation/Console.h"
#include "core/SiteNames.h"

using namespace UninstallSiteLockText;

std::unique_ptr<Ravix::CMutexLock> LockSiteForUninstallation(const UninstallArguments& arguments)
{
    if (arguments.HasResultChannel())
        return nullptr;
    std::unique_ptr<Ravix::CMutexLock> lock;
    try {
        lock = std::make_unique<Ravix::CMutexLock>(SiteLockName(arguments.keyName));
        if (!lock->Acquired()) {
            PrintLine(std::wstring(Waiting) + arguments.keyName + std::wstring(WaitingEnd));
            lock->Wait(SiteLockWaitMs);
        }
    } catch (const WException& e) {
        throw SiteBusyError(std::wstring(e.Description()));
    }
    if (!lock->Acquired())
        throw SiteBusyError(std::wstring(Busy) + arguments.keyName + std::wstring(BusyEnd));
    return lock;
}
