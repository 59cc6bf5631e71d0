/*
 * Forwards calls to kernel32 functions that may be absent, so that the program still loads on a
 * Windows that does not export them. Each wrapper asks Lookup for the address on every call and
 * keeps no state; it then either passes its arguments on or takes a fallback. The fallback is an
 * equivalent answer where there is one, and otherwise a failure value, with
 * ERROR_CALL_NOT_IMPLEMENTED as the last error where the wrapper can report one.
 */
#include "winsys/Kernel32Functions.h"

namespace Ravix::Kernel32 {

namespace {

// GetProcAddress on the loaded kernel32, keeping the thread's last error.
template <class Function> Function Lookup(const char* name)
{
    // A failed lookup sets the last error itself; restoring the old value means that callers see
    // only an error from the function they called or from its fallback.
    const DWORD savedError = GetLastError();
    FARPROC address = nullptr;
    // GetModuleHandleA adds no reference, so there is nothing to free; kernel32 stays loaded as
    // long as the process runs.
    if (HMODULE kernel32 = GetModuleHandleA("kernel32.dll"))
        address = ::GetProcAddress(kernel32, name);
    SetLastError(savedError);
    // The step through void* avoids compiler warnings about casts between unrelated function
    // types. A null address stays null, which is what the wrappers test.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(address));
}

} // namespace

BOOL IsWow64Process(HANDLE process, BOOL* wow64)
{
    using Function = BOOL(WINAPI*)(HANDLE, PBOOL);
    // A Windows without this function has no WOW64, so FALSE is the right answer there; the
    // fallback does not look at the process handle.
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
    // The size passed on is fixed at MAX_PATH characters, so a shorter buffer could be overrun.
    if (const auto function = Lookup<Function>("GetSystemWow64DirectoryW"))
        return function(buffer, MAX_PATH);
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return 0;
}

BOOL Wow64DisableWow64FsRedirection(void** oldValue)
{
    using Function = BOOL(WINAPI*)(PVOID*);
    // Redirection is a setting of the calling thread: the value stored in oldValue must go back to
    // Wow64RevertWow64FsRedirection on that same thread. The fallback leaves *oldValue unwritten.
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
    // In a 32-bit process on 64-bit Windows, GetSystemInfo describes the emulated processor and
    // this function the real one. Where it is missing there is no WOW64, and both would agree.
    if (const auto function = Lookup<Function>("GetNativeSystemInfo"))
        return function(info);
    ::GetSystemInfo(info);
}

int CompareStringOrdinal(const wchar_t* a, int aLength, const wchar_t* b, int bLength, BOOL ignoreCase)
{
    using Function = int(WINAPI*)(LPCWCH, int, LPCWCH, int, BOOL);
    if (const auto function = Lookup<Function>("CompareStringOrdinal"))
        return function(a, aLength, b, bLength, ignoreCase);
    // 0 is also the real function's failure value; its comparison results are 1 (less), 2 (equal)
    // and 3 (greater), so callers must rule out 0 before reading an order from it.
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return 0;
}

namespace {
using CreateBoundaryDescriptorFunction = HANDLE(WINAPI*)(LPCWSTR, ULONG);
using AddSidFunction = BOOL(WINAPI*)(HANDLE*, PSID);
using DeleteBoundaryDescriptorFunction = VOID(WINAPI*)(HANDLE);
using CreatePrivateNamespaceFunction = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, LPVOID, LPCWSTR);
using OpenPrivateNamespaceFunction = HANDLE(WINAPI*)(LPVOID, LPCWSTR);
using ClosePrivateNamespaceFunction = BOOLEAN(WINAPI*)(HANDLE, ULONG);

// Runs after Lookup has restored the old last error, so the code set here is the one the caller
// sees. The calls name Result because a bare nullptr would be deduced as nullptr_t.
template <class Result> Result NotImplemented(Result result)
{
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return result;
}
} // namespace

bool HasPrivateNamespaces()
{
    // One missing function makes the whole answer false, so a caller that checks here first does
    // not get stuck halfway between making a boundary and closing its namespace.
    return Lookup<CreateBoundaryDescriptorFunction>("CreateBoundaryDescriptorW") &&
           Lookup<AddSidFunction>("AddSIDToBoundaryDescriptor") &&
           Lookup<DeleteBoundaryDescriptorFunction>("DeleteBoundaryDescriptor") &&
           Lookup<CreatePrivateNamespaceFunction>("CreatePrivateNamespaceW") &&
           Lookup<OpenPrivateNamespaceFunction>("OpenPrivateNamespaceW") &&
           Lookup<ClosePrivateNamespaceFunction>("ClosePrivateNamespace");
}

HANDLE CreateBoundaryDescriptorW(const wchar_t* name, ULONG flags)
{
    if (const auto function = Lookup<CreateBoundaryDescriptorFunction>("CreateBoundaryDescriptorW"))
        return function(name, flags);
    return NotImplemented<HANDLE>(nullptr);
}

BOOL AddSIDToBoundaryDescriptor(HANDLE* boundary, PSID sid)
{
    if (const auto function = Lookup<AddSidFunction>("AddSIDToBoundaryDescriptor"))
        return function(boundary, sid);
    return NotImplemented<BOOL>(FALSE);
}

void DeleteBoundaryDescriptor(HANDLE boundary)
{
    // With no return value, a missing function leaves no sign here, not even in the last error.
    if (const auto function = Lookup<DeleteBoundaryDescriptorFunction>("DeleteBoundaryDescriptor"))
        function(boundary);
}

HANDLE CreatePrivateNamespaceW(SECURITY_ATTRIBUTES* attributes, void* boundary, const wchar_t* alias)
{
    if (const auto function = Lookup<CreatePrivateNamespaceFunction>("CreatePrivateNamespaceW"))
        return function(attributes, boundary, alias);
    return NotImplemented<HANDLE>(nullptr);
}

HANDLE OpenPrivateNamespaceW(void* boundary, const wchar_t* alias)
{
    if (const auto function = Lookup<OpenPrivateNamespaceFunction>("OpenPrivateNamespaceW"))
        return function(boundary, alias);
    return NotImplemented<HANDLE>(nullptr);
}

BOOLEAN ClosePrivateNamespace(HANDLE privateNamespace, ULONG flags)
{
    if (const auto function = Lookup<ClosePrivateNamespaceFunction>("ClosePrivateNamespace"))
        return function(privateNamespace, flags);
    return NotImplemented<BOOLEAN>(FALSE);
}

} // namespace Ravix::Kernel32
