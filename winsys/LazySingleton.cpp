/*
 * Keeps the creation lock in a function-local static, so it is initialised before its first use,
 * even during static initialisation.
 */
#include "winsys/LazySingleton.h"

namespace LazySingletonDetail {
CRITICAL_SECTION& CreationLock()
{
    struct Lock
    {
        CRITICAL_SECTION section;
        Lock() { InitializeCriticalSection(&section); }
        ~Lock() { DeleteCriticalSection(&section); }
    };
    static Lock lock;
    return lock.section;
}
} // namespace LazySingletonDetail
