#pragma once
// The named mutex that serialises installers and uninstallers around the shared authentication package.
#include <string_view>

#include "InstallLib/SetupTnLsa.h"
#include "foundation/WException.h"
#include "winsys/Mutex.h"

class SetupTnLsa::Mutex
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

    // Owns the mutex: created owned, or waited for up to AcquireTimeoutMs (an abandoned mutex counts as
    // acquired). Raises MutexAcquireTimeout, Ravix::MutexException or Ravix::WaitException.
    Mutex();
    // Releases and closes the mutex.
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

private:
    Ravix::CMutexCreate<1> mutex;
};
