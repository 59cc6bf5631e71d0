#pragma once
// Texts of Windows error codes.
#include <windows.h>
#include <string>

// "Windows error " + number + ": " + text, or "Windows error " + number + "." when no text is known.
std::wstring WindowsErrorText(DWORD code);

// The code in decimal up to 99999, otherwise "0x" and 8 upper-case hexadecimal digits.
std::wstring ErrorNumberText(DWORD code);

// The system's text for the code without trailing line ends; empty when the system has none.
// An NT status code is tried as its Windows error. The thread's last error is preserved.
std::wstring SystemErrorText(DWORD code);
