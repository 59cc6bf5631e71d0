#include "programs/uninst/ProgramUnregistration.h"

#include <windows.h>

#include <cstdio>
#include <memory>
#include <type_traits>

#include "winsys/Path.h"
#include "foundation/WException.h"
#include "foundation/WindowsErrorText.h"
#include "winsys/RunProcess.h"

using namespace ProgramUnregistrationText;

namespace {

std::wstring ExitCodeFailure(DWORD code)
{
    wchar_t digits[9];
    std::swprintf(digits, 9, L"%08lX", static_cast<unsigned long>(code));
    return std::wstring(ExitCodeText) + digits + std::wstring(Received);
}

void RunSwitch(const std::wstring& path, std::wstring_view unregisterSwitch)
{
    const DWORD code = RunAndWait(path, unregisterSwitch);
    if (code != 0)
        throw InstallError(ExitCodeFailure(code));
}

struct LibraryFree {
    void operator()(HMODULE module) const { FreeLibrary(module); }
};

}  // namespace

unsigned long RunAndWait(const std::wstring& path, std::wstring_view arguments)
{
    return RunProcess(L"\"" + path + L"\"" + std::wstring(arguments), false);
}

void UnregisterService(const std::wstring& path)
{
    RunSwitch(path, ServiceSwitch);
}

void UnregisterServer(const std::wstring& path)
{
    if (IsExecutablePath(path)) {
        RunSwitch(path, ServerSwitch);
        return;
    }
    const std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryFree> library(LoadLibraryW(path.c_str()));
    if (!library)
        throw InstallError(L"LoadLibraryW() failed: " + WindowsErrorText(GetLastError()));
    using Unregister = HRESULT(STDAPICALLTYPE*)();
    const auto unregister = reinterpret_cast<Unregister>(GetProcAddress(library.get(), "DllUnregisterServer"));
    if (!unregister)
        throw InstallError(L"GetProcAddress() failed: " + WindowsErrorText(GetLastError()));
    const HRESULT result = unregister();
    if (FAILED(result))
        throw InstallError(L"DllUnregisterServer() failed: " + WindowsErrorText(static_cast<DWORD>(result)));
}
