#include "winsys/Kernel32Functions.h"

namespace Ravix::Kernel32 {

namespace {

// GetProcAddress on the loaded kernel32, keeping the thread's last error.
template <class Function> Function Lookup(const char* name)
{
    const DWORD savedError = GetLastError();
    FARPROC address = nullptr;
    if (HMODULE kernel32 = GetModuleHandleA("kernel32.dll"))
        address = ::GetProcAddress(kernel32, name);
    SetLastError(savedError);
    return reinterpret_cast<Function>(reinterpret_cast<void*>(address));
}

} // namespace

BOOL IsWow64Process(HANDLE process, BOOL* wow64)
{
    using Function = BOOL(WINAPI*)(HANDLE, PBOOL);
    if (const auto function = Lookup<Function>("IsWow64Process"))
        return function(process, wow64);
    if (!wow64)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *wow64 = FALSE;
    return TRUE;
}

UINT GetSystemWow64DirectoryW(wchar_t* buffer)
{
    using Function = UINT(WINAPI*)(LPWSTR, UINT);
    if (const auto function = Lookup<Function>("GetSystemWow64DirectoryW"))
        return function(buffer, MAX_PATH);
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return 0;
}

BOOL Wow64DisableWow64FsRedirection(void** oldValue)
{
    using Function = BOOL(WINAPI*)(PVOID*);
    if (const auto function = Lookup<Function>("Wow64DisableWow64FsRedirection"))
        return function(oldValue);
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}

BOOL Wow64RevertWow64FsRedirection(void* oldValue)
{
    using Function = BOOL(WINAPI*)(PVOID);
    if (const auto function = Lookup<Function>("Wow64RevertWow64FsRedirection"))
        return function(oldValue);
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}

BOOL SetDefaultDllDirectories(DWORD directoryFlags)
{
    using Function = BOOL(WINAPI*)(DWORD);
    if (const auto function = Lookup<Function>("SetDefaultDllDirectories"))
        return function(directoryFlags);
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}

void GetNativeSystemInfo(SYSTEM_INFO* info)
{
    using Function = void(WINAPI*)(LPSYSTEM_INFO);
    if (const auto function = Lookup<Function>("GetNativeSystemInfo"))
        return function(info);
    ::GetSystemInfo(info);
}

int CompareStringOrdinal(const wchar_t* a, int aLength, const wchar_t* b, int bLength, BOOL ignoreCase)
{
    using Function = int(WINAPI*)(LPCWCH, int, LPCWCH, int, BOOL);
    if (const auto function = Lookup<Function>("CompareStringOrdinal"))
        return function(a, aLength, b, bLength, ignoreCase);
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return 0;
}

} // namespace Ravix::Kernel32
