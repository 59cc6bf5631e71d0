#include "InstallLib/LoadResourceData.h"

#include <string>

#include "foundation/WException.h"
#include "foundation/WindowsErrorText.h"

namespace {
[[noreturn]] void RaiseFailed(std::wstring_view call)
{
    const DWORD code = GetLastError();
    throw InstallError(std::wstring(call) + WindowsErrorText(code));
}
} // namespace

ResourceData LoadResourceData(const wchar_t* identifier, const wchar_t* type)
{
    const HMODULE module = GetModuleHandleW(nullptr);
    HRSRC resource = FindResourceW(module, identifier, type);
    if (!resource)
        RaiseFailed(LoadResourceDataText::FindFailed);
    HGLOBAL loaded = LoadResource(module, resource);
    if (!loaded)
        RaiseFailed(LoadResourceDataText::LoadFailed);
    const void* address = LockResource(loaded);
    if (!address)
        RaiseFailed(LoadResourceDataText::LockFailed);
    SetLastError(ERROR_SUCCESS);
    const DWORD size = SizeofResource(module, resource);
    if (size == 0 && GetLastError() != ERROR_SUCCESS)
        RaiseFailed(LoadResourceDataText::SizeFailed);
    return {static_cast<const BYTE*>(address), size};
}
