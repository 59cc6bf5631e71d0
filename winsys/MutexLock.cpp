/*
 * Owns a named mutex from its creation, or from a later successful wait, until destruction.
 */
#include "winsys/MutexLock.h"

#include "winsys/Wait.h"

namespace Ravix {
// acquired is computed from mutex, so mutex must stay declared before it.
CMutexLock::CMutexLock(const std::wstring& name) : mutex(name), acquired(mutex.mutexState == MutexCreatedOwned) {}

CMutexLock::~CMutexLock()
{
    if (acquired)
        ReleaseMutex(mutex.handle);
}

bool CMutexLock::Wait(DWORD timeoutMs)
{
    // Waiting again on an owned mutex would raise its ownership count, which the destructor's
    // single release would not bring back to zero.
    if (acquired)
        return true;
    const CWait<1> wait(mutex.handle, timeoutMs);
    acquired = wait.waitResult == WAIT_OBJECT_0 || wait.waitResult == WAIT_ABANDONED;
    return acquired;
}
} // namespace Ravix
