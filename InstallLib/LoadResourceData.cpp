/*
 * Finds, loads and locks a resource of the running executable, and turns a failing call into an
 * InstallError that names it.
 */
#include "InstallLib/LoadResourceData.h"

#include <string>

#include "foundation/CallNames.h"
#include "foundation/WException.h"
#include "foundation/WindowsErrorText.h"

namespace {
[[noreturn]] void RaiseFailed(std::wstring_view callName)
{
    // Read first, since building the message could replace the error code.
    const DWORD code = GetLastError();
    throw InstallError(FailedCallText(callName) + WindowsErrorText(code));
}
} // namespace

ResourceData LoadResourceData(const wchar_t* identifier, const wchar_t* type)
{
    const HMODULE module = GetModuleHandleW(nullptr);
    HRSRC resource = FindResourceW(module, identifier, type);
    if (!resource)
        RaiseFailed(FindResourceWCall);
    HGLOBAL loaded = LoadResource(module, resource);
    if (!loaded)
        RaiseFailed(LoadResourceCall);
    const void* address = LockResource(loaded);
    if (!address)
        RaiseFailed(LockResourceCall);
    // A size of 0 can also belong to an empty resource, so the last error is cleared beforehand
    // and then tells the two cases apart.
    SetLastError(ERROR_SUCCESS);
    const DWORD size = SizeofResource(module, resource);
    if (size == 0 && GetLastError() != ERROR_SUCCESS)
        RaiseFailed(SizeofResourceCall);
    return {static_cast<const BYTE*>(address), size};
}
