#pragma once
// The text of a non-zero exit code of a program the installer ran: "Error code 0x0000007B received".
#include <windows.h>
#include <cwchar>
#include <string>

inline std::wstring ReceivedExitCodeText(DWORD code)
{
    wchar_t digits[9];
    std::swprintf(digits, 9, L"%08X", static_cast<unsigned>(code));
    return L"Error code 0x" + std::wstring(digits) + L" received";
}
