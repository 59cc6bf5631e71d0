/*
 * Gives back one site's share of the authentication package and, when the last share is gone,
 * unregisters the package and removes its installed file. RemoveTnLsa reads the share, marks it
 * given back, lowers the shared count and goes on to the removal only at zero. The mutex is held
 * from reading the share to the end, so the record and the count change together. Failures are
 * rethrown with a text that names the step.
 */
#include "core/RemoveTnLsa.h"

#include <string>

#include "foundation/CallNames.h"
#include "foundation/WException.h"
#include "winsys/FileRemove.h"
#include "winsys/LsaAuthPackages.h"
#include "winsys/Wow64.h"
#include "core/TnLsaMutex.h"
#include "core/TnLsaNames.h"
#include "core/TnLsaRefCount.h"
#include "core/TnLsaShare.h"
#include "core/TnLsaSystemCopy.h"

using namespace RemoveTnLsaText;

namespace {
// The copy is usually still loaded by LSA: then it can only be renamed now and deleted at restart.
// A copy that is already gone counts as removed.
void RemoveInstalledCopy(const std::wstring& target)
{
    const Ravix::CFileRemove<0> removal(target, false);
    if (removal.Succeeded() || removal.errorCode == ERROR_FILE_NOT_FOUND)
        return;
    std::wstring aside;
    try
    {
        aside = MoveAside(target);
    }
    catch (const Ravix::PathException& failure)
    {
        if (failure.code == ERROR_FILE_NOT_FOUND)
            return;
        throw;
    }
    // The renamed file is scheduled for deletion instead of deleted now; one that has vanished
    // meanwhile needs no scheduling.
    const Ravix::CFileRemove<0> scheduling(aside, true);
    if (scheduling.Failed() && scheduling.errorCode != ERROR_FILE_NOT_FOUND)
        throw Ravix::FileException(scheduling);
}
} // namespace

TnLsaRemoval RemoveTnLsa(std::wstring_view site, bool recordRequired)
{
    // Without this, a 32-bit process on 64-bit Windows would have its System32 paths redirected to
    // SysWOW64.
    const Ravix::Wow64FsRedirectionOff redirection;
    const TnLsaMutex mutex;
    const TnLsaShare share = ReadTnLsaShare(site);
    if (share == TnLsaShare::GivenBack)
        return TnLsaRemoval::GivenBackBefore;
    if (share == TnLsaShare::Unrecorded && recordRequired)
        return TnLsaRemoval::NotHeld;
    DWORD count = 0;
    try
    {
        // The share is marked before the count drops, so a repeated call after a failure here
        // returns GivenBackBefore and cannot lower the count twice for one site.
        WriteTnLsaShare(site, TnLsaShare::GivenBack);
        count = ChangeRefCount(RefCountChange::Decrease);
    }
    catch (const WException& failure)
    {
        throw WStrException(std::wstring(DecreaseFailed) + std::wstring(failure.Description()));
    }
    if (count != 0)
        return TnLsaRemoval::Decreased;
    try
    {
        // The package leaves LSA's list before its file goes, so the list does not name a file
        // already removed.
        Ravix::LsaAuthPackages(std::wstring(TnLsaNames::PackageListName)).Remove();
    }
    catch (const WException& failure)
    {
        throw WStrException(std::wstring(UnregisterFailed) + std::wstring(failure.Description()));
    }
    try
    {
        RemoveInstalledCopy(InstalledTnLsaPath());
    }
    catch (const WException& failure)
    {
        throw WStrException(std::wstring(RemoveFileFailed) + std::wstring(failure.Description()));
    }
    return TnLsaRemoval::Decreased;
}

void ForgetUnconfirmedTnLsaShare(std::wstring_view site)
{
    const TnLsaMutex mutex;
    // Only a Held record is deleted, and the count is left alone. DeleteTnLsaShare yields just a
    // success flag, so the error code thrown is a fixed one.
    if (ReadTnLsaShare(site) == TnLsaShare::Held && !DeleteTnLsaShare(site))
        throw SystemError(RegDeleteValueCall, ERROR_ACCESS_DENIED);
}
