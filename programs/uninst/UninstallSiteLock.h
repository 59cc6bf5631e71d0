// The uninstaller's hold on its site (SiteLockName) while it removes it, so that two uninstallations, or an
// uninstallation and an installation, of one site never run at once.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/WException.h"
#include "programs/uninst/UninstallArguments.h"
#include "winsys/MutexLock.h"

namespace UninstallSiteLockText {
inline constexpr std::wstring_view Waiting = L"Waiting for another installation or uninstallation of '";
inline constexpr std::wstring_view WaitingEnd = L"' to end";
inline constexpr std::wstring_view Busy = L"Another installation or uninstallation of '";
inline constexpr std::wstring_view BusyEnd = L"' is still running. Try again when it has ended.";
} // namespace UninstallSiteLockText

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

// Owns the lock of the site named by the uninstall key name, waiting SiteLockWaitMs (with a line saying
// so); null when the caller (the installer that started the first process) holds it, as its
// SiteLockHolderName event shows. Raises SiteBusyError; while it waits, raises SiteGoneError(goneText) once
// siteGone, when given, answers true.
std::unique_ptr<Ravix::CMutexLock> LockSiteForUninstallation(const UninstallArguments& arguments,
                                                             const std::function<bool()>& siteGone = nullptr,
                                                             const std::wstring& goneText = {});

// The process id of this process's parent; 0 when it cannot be found.
DWORD ParentProcessId();
