/*
 * Takes the machine-wide package mutex on construction, or throws after 15 seconds.
 */
#include "core/TnLsaMutex.h"

#include <string>

TnLsaMutex::TnLsaMutex() : lock(std::wstring(Name))
{
    if (!lock.Wait(AcquireTimeoutMs))
        throw MutexAcquireTimeout();
}
