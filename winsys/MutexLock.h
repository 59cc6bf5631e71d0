#pragma once
// A named mutex owned by the object until it is destroyed, waited for at most a bounded time.
#include <string>

#include "winsys/Mutex.h"

namespace Ravix {
class CMutexLock
{
public:
    // Creates the mutex owned, or opens it when another process has it (Acquired() false until Wait
    // succeeds). Raises MutexException.
    explicit CMutexLock(const std::wstring& name);
    // Releases the mutex when it was acquired.
    ~CMutexLock();
    CMutexLock(const CMutexLock&) = delete;
    CMutexLock& operator=(const CMutexLock&) = delete;

    // Waits up to timeoutMs for the owner to release the mutex; whether it is now acquired. A mutex whose
    // owner ended without releasing it (a killed process) counts as acquired. Raises WaitException.
    bool Wait(DWORD timeoutMs);

    bool Acquired() const { return acquired; }

private:
    CMutexCreate<1> mutex;
    bool acquired = false;
};
} // namespace Ravix
