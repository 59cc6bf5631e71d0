#include "winsys/MutexLock.h"

#include "winsys/Wait.h"

namespace Ravix {
CMutexLock::CMutexLock(const std::wstring& name) : mutex(name), acquired(mutex.mutexState == MutexCreatedOwned) {}

CMutexLock::~CMutexLock()
{
    if (acquired)
        ReleaseMutex(mutex.handle);
}

bool CMutexLock::Wait(DWORD timeoutMs)
{
    if (acquired)
        return true;
    const CWait<1> wait(mutex.handle, timeoutMs);
    abandoned = wait.waitResult == WAIT_ABANDONED;
    acquired = wait.waitResult == WAIT_OBJECT_0 || abandoned;
    return acquired;
}
} // namespace Ravix
