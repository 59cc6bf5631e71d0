#include "winsys/DllServer.h"

#include <windows.h>

#include "foundation/CallNames.h"
#include "foundation/TextConversion.h"
#include "foundation/WException.h"
#include "foundation/WindowsErrorText.h"
#include "winsys/UniqueHandle.h"

// The module handle lives until the function ends, so the DLL stays loaded while its entry runs
// and is unloaded on the raising paths too. The entry runs on the calling thread, in whatever COM
// or OLE state the caller has set up.
void CallDllServerEntry(const std::wstring& path, const char* exportName)
{
    const Ravix::UniqueModule module(LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (!module)
        throw InstallError(FailedCallText(LoadLibraryWCall) + WindowsErrorText(GetLastError()));
    using Entry = HRESULT(STDAPICALLTYPE*)();
    const auto entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module.get(), exportName)));
    if (!entry)
        throw InstallError(FailedCallText(GetProcAddressCall) + WindowsErrorText(GetLastError()));
    const HRESULT result = entry();
    // Success codes other than S_OK, such as S_FALSE, pass as success.
    if (FAILED(result))
        throw InstallError(FailedCallText(Utf8ToWide(exportName) + L"()") +
                           WindowsErrorText(static_cast<DWORD>(result)));
}
