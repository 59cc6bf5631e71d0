/*
 * Takes the lock that keeps other runs off a site, or finds that the calling installer already
 * holds it. The caller's process id, which ParentProcessId reads from a process snapshot, leads to
 * the holder event; without that event the mutex is tried, then waited for. Failures leave as
 * SiteBusyError, except a site removed meanwhile.
 */
#include "programs/uninst/UninstallSiteLock.h"

#include <tlhelp32.h>

#include "foundation/Console.h"
#include "winsys/NamedObjectTrust.h"
#include "winsys/UniqueHandle.h"
#include "core/SiteLockText.h"
#include "core/SiteNames.h"

using namespace SiteLockText;

namespace {
// How often a waiting uninstallation looks whether the site is still there.
constexpr DWORD SiteGoneCheckMs = 250;
} // namespace

std::unique_ptr<UninstallSiteLock> LockSiteForUninstallation(const UninstallArguments& arguments,
                                                             const std::function<bool()>& siteGone,
                                                             const std::wstring& goneText)
{
    auto held = std::make_unique<UninstallSiteLock>();
    try
    {
        held->names.emplace();
        if (arguments.callerProcess != 0)
        {
            // The event name includes the caller's process id, so another installer's event does
            // not match.
            const Ravix::UniqueHandle holder(OpenEventW(
                SYNCHRONIZE | READ_CONTROL, FALSE,
                held->names->ObjectName(SiteLockHolderName(arguments.keyName, arguments.callerProcess)).c_str()));
            if (holder && HasTrustedOrNoOwner(holder.get()))
                return nullptr;
        }
        held->lock.emplace(held->names->ObjectName(SiteLockName(arguments.keyName)));
        // Said only when the lock is really held elsewhere, not when its last holder has just let go.
        if (!held->lock->Acquired() && !held->lock->Wait(0))
        {
            PrintLine(std::wstring(Waiting) + arguments.keyName + std::wstring(WaitingEnd));
            // With siteGone the wait is cut into 250 ms slices, and siteGone is asked after each
            // one that fails; without it, a single wait lasts the full SiteLockWaitMs and the loop
            // body never runs.
            for (DWORD waited = 0;
                 !held->lock->Wait(siteGone ? SiteGoneCheckMs : SiteLockWaitMs) && siteGone && waited < SiteLockWaitMs;
                 waited += SiteGoneCheckMs)
            {
                if (siteGone())
                    throw SiteGoneError(goneText);
            }
        }
    }
    catch (const SiteGoneError&)
    {
        // Rethrown ahead of the WException handler, which would turn it into SiteBusyError.
        throw;
    }
    catch (const WException& e)
    {
        throw SiteBusyError(std::wstring(e.Description()));
    }
    if (!held->lock->Acquired())
        throw SiteBusyError(std::wstring(Busy) + arguments.keyName + std::wstring(BusyEnd));
    return held;
}

DWORD ParentProcessId()
{
    const Ravix::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot)
        return 0;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless dwSize is set beforehand.
    entry.dwSize = sizeof entry;
    const DWORD self = GetCurrentProcessId();
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry))
        if (entry.th32ProcessID == self)
            return entry.th32ParentProcessID;
    return 0;
}
