#include "core/TnLsaMutex.h"

#include <string>

#include "winsys/Wait.h"

TnLsaMutex::TnLsaMutex() : mutex(std::wstring(Name))
{
    if (mutex.mutexState != Ravix::MutexAlreadyExisted)
        return;
    const Ravix::CWait<1> wait(mutex.handle, AcquireTimeoutMs);
    if (wait.waitResult == WAIT_TIMEOUT)
        throw MutexAcquireTimeout();
}

TnLsaMutex::~TnLsaMutex()
{
    const Ravix::CMutexRelease<0> release(mutex);
}
