/*
 * Checks the user's rights and the Windows version, with different weight. Missing administrator
 * rights go to FailInstallation, while an old Windows goes to HandleOverridableError, which can
 * let the run continue. The version check takes the version as a parameter, and the overload
 * without one supplies that of the running system.
 */
#include "installer/Preconditions.h"
#include "winsys/WinSecurityAdministrator.h"
#include "core/ExitCodes.h"
#include "core/FailurePolicy.h"

namespace {
constexpr std::wstring_view NotAdministratorTitle = L"Installation aborted";
constexpr std::wstring_view NotAdministratorBoxText =
    L"This program must be run by a user with administrator privileges.";
constexpr std::wstring_view NotAdministratorConsoleText =
    L"This program must be run by a user with administrator privileges";

constexpr std::wstring_view UnsupportedVersionTitle = L"Unsupported OS version detected";
constexpr std::wstring_view UnsupportedVersionBoxText =
    L"The minimum requirement for installing Tandrel SSH Server is Windows 2000.\nDoes your system meet these "
    L"minimum requirements?";
constexpr std::wstring_view UnsupportedVersionConsoleText = L"Tandrel SSH Server requires Windows 2000, or higher";
} // namespace

void RequireAdministrator()
{
    if (IsAdministrator(true))
        return;
    FailInstallation(ExitCode::InsufficientPrivileges, NotAdministratorTitle, NotAdministratorBoxText,
                     NotAdministratorConsoleText);
}

bool IsSupportedWindowsVersion(const WindowsVersion& version)
{
    // On the NT platform 5.0 and 5.1 pass, while 4.0 does not.
    return IsAtLeast(version, MinimumWindowsVersion.platform, MinimumWindowsVersion.major, MinimumWindowsVersion.minor);
}

void CheckWindowsVersion(const WindowsVersion& version)
{
    if (IsSupportedWindowsVersion(version))
        return;
    // When the error is overridden this call returns, and the installation goes on as if the
    // version were supported.
    HandleOverridableError(ExitCode::UnsupportedWindowsVersion, UnsupportedVersionTitle, UnsupportedVersionBoxText,
                           UnsupportedVersionConsoleText, {}, true);
}

void CheckWindowsVersion()
{
    CheckWindowsVersion(CurrentWindowsVersion());
}
