#pragma once
// The named mutex that serialises installers and uninstallers around the shared authentication package.
#include <windows.h>
#include <string_view>

#include "foundation/WException.h"
#include "winsys/MutexLock.h"

// Known to the installer as SetupTnLsa::Mutex.
class TnLsaMutex
{
public:
    static constexpr std::wstring_view Name = L"Global\\Tandrel-InstallLib-SetupTnLsa";
    static constexpr DWORD AcquireTimeoutMs = 15000;

    class MutexAcquireTimeout : public WLitException
    {
    public:
        static constexpr std::wstring_view Text = L"Unable to acquire exclusive access.";
        MutexAcquireTimeout() : WLitException(Text) {}
    };

    // Owns the mutex until destroyed: created owned, or waited for up to AcquireTimeoutMs (an abandoned
    // mutex counts as acquired). Raises MutexAcquireTimeout, Ravix::MutexException or Ravix::WaitException.
    TnLsaMutex();

private:
    Ravix::CMutexLock lock;
};
