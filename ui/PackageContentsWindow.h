#pragma once
// The Package Contents window: a modeless description of the package's components with links, opened from
// the installer window and owned by it.
#include <windows.h>
#include <vector>

// The message the window sends its owner when it is destroyed.
constexpr UINT PackageContentsClosed = WM_APP + 1;

// The dialog template image of the window.
std::vector<BYTE> PackageContentsTemplate();

// Creates the window from the template; null when that fails.
HWND CreatePackageContentsWindow(HWND owner, const std::vector<BYTE>& templateImage);
