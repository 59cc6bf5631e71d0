#pragma once
// A resource of the running executable, in memory for the life of the process.
#include <windows.h>

struct ResourceData
{
    const BYTE* address;
    DWORD size;
};

// Raises InstallError with the failed call and the Windows error text.
ResourceData LoadResourceData(const wchar_t* identifier, const wchar_t* type);
