#pragma once
// The checks made before the installation changes anything.

// Returns when the process token holds the Administrators group (or the test fails); otherwise ends the
// run with exit code 131.
void RequireAdministrator();

// Returns when Windows is at least Windows 2000 (or -force / the user lets it pass with warning 1);
// otherwise ends the run with exit code 130.
void CheckWindowsVersion();
