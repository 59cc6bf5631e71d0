// The uninstaller's hold on its site (SiteLockName) while it removes it, so that two uninstallations, or an
// uninstallation and an installation, of one site never run at once.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/WException.h"
#include "winsys/AdministratorsNamespace.h"
#include "winsys/MutexLock.h"
#include "programs/uninst/UninstallArguments.h"

// The lock stayed busy for SiteLockWaitMs, or could not be made.
class SiteBusyError : public WStrException
{
public:
    using WStrException::WStrException;
};

// The site was removed by the run that held its lock while this one waited.
class SiteGoneError : public WStrException
{
public:
    using WStrException::WStrException;
};

// The site's lock held by this process, in the Administrators' namespace, which stays open with it.
struct UninstallSiteLock
{
    std::optional<AdministratorsNamespace> names;
    std::optional<Ravix::CMutexLock> lock;
};

// Owns the lock of the site named by the uninstall key name, waiting SiteLockWaitMs (with a line saying
// so); null when the caller (the installer that started the first process) holds it, as its
// SiteLockHolderName event shows: an event made by an account that is not trusted is a forgery and does not
// count. Raises SiteBusyError, at once when the lock was made by an account that is not trusted; while it
// waits, raises SiteGoneError(goneText) once siteGone, when given, answers true.
std::unique_ptr<UninstallSiteLock> LockSiteForUninstallation(const UninstallArguments& arguments,
                                                             const std::function<bool()>& siteGone = nullptr,
                                                             const std::wstring& goneText = {});

// The process id of this process's parent; 0 when it cannot be found.
DWORD ParentProcessId();
