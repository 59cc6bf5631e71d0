// Exclusive access to one site's configuration while the configuration tool changes it.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "foundation/WException.h"
#include "winsys/UniqueHandle.h"

class ConfigLockError : public WStrException
{
public:
    using WStrException::WStrException;
};

class ConfigLock
{
public:
    static constexpr std::wstring_view NamePrefix = L"Global\\Tandrel-TssCfg-";
    static constexpr DWORD WaitMs = 10000;

    // Holds the site's mutex (NamePrefix + service name); raises ConfigLockError when another process
    // holds it for longer than WaitMs or it cannot be created.
    explicit ConfigLock(const std::wstring& serviceName);
    ~ConfigLock();
    ConfigLock(const ConfigLock&) = delete;
    ConfigLock& operator=(const ConfigLock&) = delete;

private:
    Ravix::UniqueHandle mutex_;
};
