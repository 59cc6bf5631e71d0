#pragma once
// The Windows version as (platform id, major, minor), read once per process.
#include <windows.h>

struct WindowsVersion
{
    DWORD platform;
    DWORD major;
    DWORD minor;
};

// Asks the system now: GetVersionExW with the extended record, then with the plain one, then GetVersion().
WindowsVersion ReadWindowsVersion();

// The version of the running system, read on first use.
const WindowsVersion& CurrentWindowsVersion();

// True when version is at least (platform, major, minor), compared in that order.
bool IsAtLeast(const WindowsVersion& version, DWORD platform, DWORD major, DWORD minor);
