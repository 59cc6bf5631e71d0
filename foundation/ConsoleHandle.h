#pragma once
#include <windows.h>

// The handle is a console. Windows 8 and later: asks the handle's device type; before: console handles
// are pseudo-handles with the low two bits set.
bool IsConsoleHandle(HANDLE handle);
