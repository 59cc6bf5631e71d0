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

// Private namespaces (Vista and later; Windows 2000 and XP and Wine 8 have none): whether every call below
// exists. Each missing call fails with ERROR_CALL_NOT_IMPLEMENTED (null, FALSE, or nothing done).
bool HasPrivateNamespaces();
HANDLE CreateBoundaryDescriptorW(const wchar_t* name, ULONG flags);
BOOL AddSIDToBoundaryDescriptor(HANDLE* boundary, PSID sid);
void DeleteBoundaryDescriptor(HANDLE boundary);
HANDLE CreatePrivateNamespaceW(SECURITY_ATTRIBUTES* attributes, void* boundary, const wchar_t* alias);
HANDLE OpenPrivateNamespaceW(void* boundary, const wchar_t* alias);
BOOLEAN ClosePrivateNamespace(HANDLE privateNamespace, ULONG flags);

} // namespace Ravix::Kernel32
