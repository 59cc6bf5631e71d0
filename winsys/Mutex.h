#pragma once
// Named mutexes: creation with initial ownership, and release.
#include "winsys/AdministratorsOnlyDescriptor.h"
#include "winsys/BaseException.h"
#include "winsys/Handle.h"
#include "winsys/NamedObjectTrust.h"

#include <string>
#include "foundation/CallNames.h"

namespace Ravix {
class MutexException : public BaseExceptionEx<DWORD>
{
public:
    using BaseExceptionEx::BaseExceptionEx;
};

// mutexState of CMutexCreate.
enum MutexState : DWORD
{
    MutexCreatedOwned = 1,
    MutexAlreadyExisted = 2, // not owned yet: wait for it
};

// A new mutex gets a descriptor that lets only Administrators and SYSTEM use it. One that exists already and
// was created by an account that is not trusted raises HostileNamedObject (with either policy): it is neither
// waited for nor used.
template <int Throwing> class CMutexCreate : public CHandle<Throwing>
{
public:
    explicit CMutexCreate(const std::wstring& name)
    {
        const AdministratorsOnlyDescriptor descriptor(AdministratorsOnlyDescriptor::NamedObject);
        SECURITY_ATTRIBUTES attributes = descriptor.Attributes();
        HANDLE mutex = CreateMutexW(&attributes, TRUE, name.c_str());
        const DWORD error = GetLastError();
        if (mutex == nullptr)
        {
            this->template SetFailure<MutexException>(CreateMutexWCall, error);
            return;
        }
        this->handle = mutex;
        mutexState = error == ERROR_ALREADY_EXISTS ? MutexAlreadyExisted : MutexCreatedOwned;
        if (mutexState == MutexAlreadyExisted)
            RefuseHostileOwner(mutex, name);
    }

    DWORD mutexState = 0;
};

template <int Throwing> class CMutexRelease : public CHandle<Throwing>
{
public:
    template <int MutexThrowing> explicit CMutexRelease(const CHandle<MutexThrowing>& mutex) : CHandle<Throwing>(mutex)
    {
        if (!ReleaseMutex(this->handle))
            this->template SetFailure<MutexException>(ReleaseMutexCall, GetLastError());
    }
};
} // namespace Ravix
