#pragma once
// The checks made before the installation changes anything.
#include "winsys/WindowsVersion.h"

// Windows 2000: the NT platform at version 5.0.
inline constexpr WindowsVersion MinimumWindowsVersion = {VER_PLATFORM_WIN32_NT, 5, 0};

// Returns when the process token holds the Administrators group (or the test fails); otherwise ends the
// run with exit code 131.
void RequireAdministrator();

bool IsSupportedWindowsVersion(const WindowsVersion& version);

// Returns when the running Windows (or the version given) is at least Windows 2000, or when -force or the
// user lets it pass with warning 1; otherwise ends the run with exit code 130.
void CheckWindowsVersion();
void CheckWindowsVersion(const WindowsVersion& version);
