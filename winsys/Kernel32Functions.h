#pragma once
// Kernel32 functions that exist only on some Windows versions, looked up at run time by name.
// The thread's last error is kept across each lookup.
#include <windows.h>

namespace Ravix::Kernel32 {

// Missing: *wow64 := FALSE and success. A null wow64 fails with ERROR_INVALID_PARAMETER.
BOOL IsWow64Process(HANDLE process, BOOL* wow64);
// buffer of MAX_PATH characters. Missing: 0 with ERROR_CALL_NOT_IMPLEMENTED.
UINT GetSystemWow64DirectoryW(wchar_t* buffer);
// Missing: FALSE with ERROR_CALL_NOT_IMPLEMENTED.
BOOL Wow64DisableWow64FsRedirection(void** oldValue);
BOOL Wow64RevertWow64FsRedirection(void* oldValue);
// Missing (before Windows 8 without its update): FALSE with ERROR_CALL_NOT_IMPLEMENTED.
BOOL SetDefaultDllDirectories(DWORD directoryFlags);
// GetNativeSystemInfo, or GetSystemInfo where it is missing.
void GetNativeSystemInfo(SYSTEM_INFO* info);
// CompareStringOrdinal (Windows Vista and later). Missing: 0 with ERROR_CALL_NOT_IMPLEMENTED.
int CompareStringOrdinal(const wchar_t* a, int aLength, const wchar_t* b, int bLength, BOOL ignoreCase);

} // namespace Ravix::Kernel32
