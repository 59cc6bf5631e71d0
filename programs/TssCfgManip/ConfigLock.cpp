#include "programs/TssCfgManip/ConfigLock.h"

namespace {
constexpr wchar_t LockFailed[] = L"Configuration could not be locked for exclusive access: ";
}

ConfigLock::ConfigLock(const std::wstring& serviceName)
{
    const std::wstring name = std::wstring(NamePrefix) + serviceName;
    mutex_.reset(CreateMutexW(nullptr, FALSE, name.c_str()));
    if (!mutex_)
        throw ConfigLockError(std::wstring(LockFailed) +
                              std::wstring(SystemError(L"CreateMutex()", GetLastError()).Description()));
    const DWORD wait = WaitForSingleObject(mutex_.get(), WaitMs);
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
