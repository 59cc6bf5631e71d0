/*
 * Takes the site's lock and then creates a named event that marks this process as its holder.
 * Failures inside the try block end up in one text, which is reported once at the end. On success
 * the members keep the objects open for the lifetime of this instance, and they are released in
 * reverse order: event, lock, namespace.
 */
#include "installer/SiteLock.h"

#include "foundation/CallNames.h"
#include "foundation/Console.h"
#include "foundation/WException.h"
#include "winsys/AdministratorsOnlyDescriptor.h"
#include "winsys/NamedObjectTrust.h"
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
        // The namespace comes first because both object names are built from it.
        names.emplace();
        lock.emplace(names->ObjectName(SiteLockName(siteName)));
        // Said only when the lock is really held elsewhere, not when its last holder has just let go.
        if (!lock->Acquired() && !lock->Wait(0))
        {
            PrintLine(std::wstring(Waiting) + site + std::wstring(WaitingEnd));
            // A timeout sets the failure text, which also skips the holder event below.
            if (!lock->Wait(SiteLockWaitMs))
                failure = std::wstring(Busy) + site + std::wstring(BusyEnd);
        }
        if (failure.empty())
        {
            const std::wstring holderName = names->ObjectName(SiteLockHolderName(siteName, GetCurrentProcessId()));
            const AdministratorsOnlyDescriptor descriptor(AdministratorsOnlyDescriptor::NamedObject);
            SECURITY_ATTRIBUTES attributes = descriptor.Attributes();
            HANDLE event = CreateEventW(&attributes, TRUE, FALSE, holderName.c_str());
            // Read at once, because CreateEventW also succeeds for an existing event and tells so
            // only through this code. The descriptor passed in is then ignored, so the owner has
            // to be checked.
            const DWORD error = GetLastError();
            if (!event)
                throw SystemError(CreateEventCall, error);
            holder.reset(event);
            if (error == ERROR_ALREADY_EXISTS)
                RefuseHostileOwner(event, holderName);
        }
    }
    catch (const WException& e)
    {
        failure = std::wstring(Failed) + site + std::wstring(FailedEnd) + std::wstring(e.Description());
    }
    if (!failure.empty())
        FailInstallation(ExitCode::UninstallExistingFailed, Caption, failure, failure);
}
