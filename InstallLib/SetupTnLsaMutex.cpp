/*
 * Holds a named mutex for the object's lifetime: a freshly created one is owned at once, an
 * existing one is waited for.
 */
#include "InstallLib/SetupTnLsaMutex.h"

#include <string>

#include "winsys/Wait.h"

SetupTnLsa::Mutex::Mutex() : mutex(std::wstring(Name))
{
    if (mutex.mutexState != Ravix::MutexAlreadyExisted)
        return;
    const Ravix::CWait<1> wait(mutex.handle, AcquireTimeoutMs);
    if (wait.waitResult == WAIT_TIMEOUT)
        throw MutexAcquireTimeout();
}

SetupTnLsa::Mutex::~Mutex()
{
    const Ravix::CMutexRelease<0> release(mutex);
}
