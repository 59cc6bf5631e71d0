/*
 * Loads a DLL by name or from the system directory and looks up its exports. Load works out the
 * full path, if asked to, before it fills the module handle that the lookups and Free use.
 * Failures either raise SystemError with the name of the failed call or, with NoThrowLoad, leave
 * the handle empty.
 */
#include "winsys/DllLoader.h"
#include "foundation/Assert.h"
#include "foundation/CallNames.h"
#include "foundation/TextConversion.h"
#include "foundation/WException.h"
#include "winsys/Kernel32Functions.h"

namespace Ravix {

std::wstring SystemDllDirectory(const wchar_t*& failedFunction)
{
    // A 64-bit process's own system DLLs are in System32; SysWOW64 holds the 32-bit ones.
    constexpr bool Is64BitProcess = sizeof(void*) == 8;
    wchar_t buffer[MAX_PATH + 1] = {};
    UINT length = 0;
    failedFunction = GetSystemWow64DirectoryCall;
    if (!Is64BitProcess)
        length = Kernel32::GetSystemWow64DirectoryW(buffer);
    // A 32-bit Windows has no WOW64 directory and reports ERROR_CALL_NOT_IMPLEMENTED; its System32
    // is then the right one. Any other failure keeps the first call's name.
    if (Is64BitProcess || (length == 0 && GetLastError() == ERROR_CALL_NOT_IMPLEMENTED))
    {
        length = GetSystemDirectoryW(buffer, MAX_PATH);
        failedFunction = GetSystemDirectoryCall;
    }
    if (length == 0 || length >= MAX_PATH)
    {
        // A result this long is the size needed, not a failure that sets the last error, so the
        // code is set here for the caller to report.
        if (length >= MAX_PATH)
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return {};
    }
    return std::wstring(buffer, length);
}

void DllLoader::Load(std::wstring_view name, DWORD flags)
{
    TN_ASSERT(!module_);
    const bool raise = (flags & NoThrowLoad) == 0;
    std::wstring path(name);
    if (flags & FromSystemDirectory)
    {
        const wchar_t* failedFunction = nullptr;
        std::wstring directory = SystemDllDirectory(failedFunction);
        if (directory.empty())
        {
            if (raise)
                throw SystemError(failedFunction, GetLastError());
            return;
        }
        // Windows ends the directory with a backslash only when it is a drive root.
        if (directory.back() != L'\\')
            directory += L'\\';
        path = directory + path;
    }
    module_.reset(
        LoadLibraryExW(path.c_str(), nullptr, (flags & AlteredSearchPath) ? LOAD_WITH_ALTERED_SEARCH_PATH : 0));
    if (!module_ && raise)
        throw SystemError(L"LoadLibraryEx(" + path + L")", GetLastError());
}

void DllLoader::Free()
{
    module_.reset();
}

FARPROC DllLoader::GetProcAddressOrNull(const char* functionName) const
{
    if (!module_)
        return nullptr;
    return ::GetProcAddress(module_.get(), functionName);
}

FARPROC DllLoader::GetProcAddressOrRaise(const char* functionName) const
{
    if (!module_)
        throw SystemError(L"GetProcAddress(" + Utf8ToWide(functionName) + L")", ERROR_PROC_NOT_FOUND);
    if (FARPROC address = ::GetProcAddress(module_.get(), functionName))
        return address;
    // Saved before the message is built, since the text conversion and allocations could change
    // the last error.
    const DWORD error = GetLastError();
    throw SystemError(L"GetProcAddress(" + Utf8ToWide(functionName) + L")", error);
}

} // namespace Ravix
