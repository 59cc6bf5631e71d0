/*
 * Takes a mutex named after the service in the constructor and gives it up in the destructor, so
 * the lock lasts as long as the object. Windows ties a mutex to the thread that took it, so the
 * object must be destroyed on the thread that made it.
 */
#include "programs/TssCfgManip/ConfigLock.h"

#include "foundation/CallNames.h"
#include "winsys/AdministratorsOnlyDescriptor.h"
#include "winsys/NamedObjectTrust.h"

namespace {
constexpr wchar_t LockFailed[] = L"Configuration could not be locked for exclusive access: ";
}

ConfigLock::ConfigLock(const std::wstring& serviceName)
{
    const std::wstring name = std::wstring(NamePrefix) + serviceName;
    const AdministratorsOnlyDescriptor descriptor(AdministratorsOnlyDescriptor::NamedObject);
    SECURITY_ATTRIBUTES attributes = descriptor.Attributes();
    // Created unowned: a request for ownership is ignored for an existing mutex, so the wait below
    // takes it in both cases.
    HANDLE mutex = CreateMutexW(&attributes, FALSE, name.c_str());
    const DWORD error = GetLastError();
    if (!mutex)
        throw ConfigLockError(std::wstring(LockFailed) +
                              std::wstring(SystemError(CreateMutexCall, error).Description()));
    mutex_.reset(mutex);
    // Earlier versions share the name: one that an account that is not trusted made is not waited for.
    if (error == ERROR_ALREADY_EXISTS)
    {
        try
        {
            RefuseHostileOwner(mutex, name);
        }
        catch (const HostileNamedObject& hostile)
        {
            mutex_.reset();
            throw ConfigLockError(std::wstring(LockFailed) + std::wstring(hostile.Description()));
        }
    }
    const DWORD wait = WaitForSingleObject(mutex_.get(), WaitMs);
    // An abandoned mutex is owned as well: its last holder ended without releasing it.
    if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED)
        return;
    mutex_.reset();
    throw ConfigLockError(std::wstring(LockFailed) + name);
}

ConfigLock::~ConfigLock()
{
    if (mutex_)
        ReleaseMutex(mutex_.get());
}
