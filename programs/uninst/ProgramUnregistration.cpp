#include "programs/uninst/ProgramUnregistration.h"

#include <windows.h>

#include <cstdio>
#include <memory>
#include <type_traits>

#include "winsys/Path.h"
#include "foundation/WException.h"
#include "foundation/WindowsErrorText.h"
#include "winsys/RunProcess.h"
#include "core/ProgramSwitches.h"
#include "winsys/ReceivedExitCodeText.h"
#include "winsys/CommandLineArgument.h"

using namespace ProgramUnregistrationText;

namespace {


void RunSwitch(const std::wstring& path, std::wstring_view unregisterSwitch)
{
    const DWORD code = RunAndWait(path, unregisterSwitch);
    if (code != 0)
        throw InstallError(ReceivedExitCodeText(code));
}

struct LibraryFree {
    void operator()(HMODULE module) const { FreeLibrary(module); }
};

}  // namespace

unsigned long RunAndWait(const std::wstring& path, std::wstring_view arguments)
{
    return RunProcess(QuoteArgument(path, Quoting::Always) + std::wstring(arguments), false);
}

void UnregisterService(const std::wstring& path)
{
    RunSwitch(path, ServiceSwitch::Unregister);
}

void UnregisterServer(const std::wstring& path)
{
    if (IsExecutablePath(path)) {
        RunSwitch(path, ServerSwitch::Unregister);
        return;
    }
    // By its full path; the libraries it needs come from its own folder.
    const std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryFree> library(
        LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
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
