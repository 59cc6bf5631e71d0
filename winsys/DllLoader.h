#pragma once
// Loads one DLL and frees it on destruction.
#include <windows.h>
#include "winsys/UniqueHandle.h"
#include <string>
#include <string_view>

namespace Ravix {

class DllLoader
{
public:
    enum Flags : DWORD
    {
        NoThrowLoad = 1, // a failure leaves the loader empty instead of raising
        AlteredSearchPath = 2, // LOAD_WITH_ALTERED_SEARCH_PATH
        FromSystemDirectory = 4, // loaded by its full path in the process's system directory (use with 2)
    };

    DllLoader() = default;
    // Loads name at once; see Load.
    DllLoader(std::wstring_view name, DWORD flags) { Load(name, flags); }
    ~DllLoader() { Free(); }
    DllLoader(const DllLoader&) = delete;
    DllLoader& operator=(const DllLoader&) = delete;

    // Raises SystemError "GetSystemWow64Directory()", "GetSystemDirectory()" or "LoadLibraryEx(<path>)"
    // unless NoThrowLoad is given. The loader must be empty.
    void Load(std::wstring_view name, DWORD flags);
    void Free();

    bool IsLoaded() const { return static_cast<bool>(module_); }
    HMODULE Module() const { return module_.get(); }

    // Null when the function is missing or the loader is empty.
    FARPROC GetProcAddressOrNull(const char* functionName) const;
    // Raises SystemError "GetProcAddress(<name>)" when the function is missing or the loader is empty.
    FARPROC GetProcAddressOrRaise(const char* functionName) const;

    template <class Function> Function GetFunctionOrRaise(const char* functionName) const
    {
        return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddressOrRaise(functionName)));
    }
    template <class Function> Function GetFunctionOrNull(const char* functionName) const
    {
        return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddressOrNull(functionName)));
    }

private:
    UniqueModule module_;
};

// The directory of the system DLLs of the process's own bitness: for a 32-bit process SysWOW64 under WOW64,
// else System32. Empty with the last error set on failure; function receives the name of the failed call.
std::wstring SystemDllDirectory(const wchar_t*& failedFunction);

} // namespace Ravix
