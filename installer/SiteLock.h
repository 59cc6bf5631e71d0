#pragma once
// The installer's hold on the site it installs (SiteLockName): one process at a time changes a site.
#include <optional>
#include <string>
#include <string_view>

#include "winsys/AdministratorsNamespace.h"
#include "winsys/MutexLock.h"
#include "winsys/UniqueHandle.h"
#include "core/SiteLockText.h"

namespace SiteLockText {
inline constexpr std::wstring_view Caption = L"Installation failure";
inline constexpr std::wstring_view Failed = L"Unable to lock site '";
inline constexpr std::wstring_view FailedEnd = L"': ";
} // namespace SiteLockText

class InstallerSiteLock
{
public:
    // Owns the site's lock, waiting SiteLockWaitMs for another process (with a line saying so), and marks
    // it as held by this process; both live in the Administrators' namespace and only Administrators and
    // SYSTEM may use them. When the lock stays busy, cannot be made, or was made by an account that is not
    // trusted (then at once), the run ends with 107, which nothing overrides.
    explicit InstallerSiteLock(std::wstring_view siteName);
    InstallerSiteLock(const InstallerSiteLock&) = delete;
    InstallerSiteLock& operator=(const InstallerSiteLock&) = delete;

private:
    // Open for as long as the objects named in it.
    std::optional<AdministratorsNamespace> names;
    std::optional<Ravix::CMutexLock> lock;
    // SiteLockHolderName for this process: the uninstallers this run starts work under its lock.
    Ravix::UniqueHandle holder;
};
