#pragma once
// Opening a link in the user's web browser. Failures are silent.
#include <windows.h>
#include <string>

// On Windows Vista and later through the desktop shell (OpenUrlThroughDesktopShell), so the browser starts
// in the user's normal, unelevated context; when that route fails (no desktop shell window, such as in a
// session without the shell), and on older systems, with ShellExecuteW.
void OpenUrl(const std::wstring& url);

// The desktop-shell route: the desktop's shell view asked to run url with the verb "open". The first
// failing step's error (S_FALSE when there is no desktop window).
HRESULT OpenUrlThroughDesktopShell(const std::wstring& url);
