#pragma once
// The text of a non-zero exit code of a program the installer ran: "Error code 0x0000007B received".
#include <windows.h>
#include "foundation/HexText.h"
#include <string>

inline std::wstring ReceivedExitCodeText(DWORD code)
{
    return L"Error code " + HexCode32(code) + L" received";
}
