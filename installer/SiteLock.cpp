#include "installer/SiteLock.h"

#include "foundation/Console.h"
#include "foundation/WException.h"
#include "core/ExitCodes.h"
#include "core/FailurePolicy.h"
#include "core/SiteNames.h"

using namespace SiteLockText;

InstallerSiteLock::InstallerSiteLock(std::wstring_view siteName)
{
    const std::wstring site(siteName);
    std::wstring failure;
    try
    {
        lock.emplace(SiteLockName(siteName));
        if (!lock->Acquired())
        {
            PrintLine(std::wstring(Waiting) + site + std::wstring(WaitingEnd));
            if (!lock->Wait(SiteLockWaitMs))
                failure = std::wstring(Busy) + site + std::wstring(BusyEnd);
        }
        if (failure.empty())
        {
            holder.reset(
                CreateEventW(nullptr, TRUE, FALSE, SiteLockHolderName(siteName, GetCurrentProcessId()).c_str()));
            if (!holder)
                throw SystemError(L"CreateEvent()", GetLastError());
        }
    }
    catch (const WException& e)
    {
        failure = std::wstring(Failed) + site + std::wstring(FailedEnd) + std::wstring(e.Description());
    }
    if (!failure.empty())
        FailInstallation(ExitCode::UninstallExistingFailed, Caption, failure, failure);
}
