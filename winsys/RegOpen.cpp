/*
 * Performs the registry calls that open and create keys for the class templates in the headers.
 * The status of a call goes back as a code paired with the name of that call, and the calling
 * class decides through Fail what happens on a failure.
 */
#include "foundation/CallNames.h"
#include "winsys/RegCreate.h"
#include "winsys/RegOpen.h"
#include "winsys/SystemDlls.h"
#include "winsys/WindowsVersion.h"

namespace Ravix {

namespace {

using RegOpenKeyTransactedWFunction = LONG(WINAPI*)(HKEY, LPCWSTR, DWORD, REGSAM, PHKEY, HANDLE, PVOID);

bool IsTransaction(HANDLE transaction)
{
    return transaction != nullptr && transaction != INVALID_HANDLE_VALUE;
}

} // namespace

RegCallResult OpenRegistryKey(HKEY parent, const wchar_t* subKey, REGSAM access, HANDLE transaction, HKEY& key)
{
    if (IsTransaction(transaction))
    {
        // Tested before the lookup below, so that an older system gives an error code and not a
        // raise for the missing function.
        if (!IsAtLeast(CurrentWindowsVersion(), VER_PLATFORM_WIN32_NT, 6, 0))
            return {ERROR_NOT_SUPPORTED, RegOpenKeyTransactedWCall};
        const auto openTransacted =
            DelayLoadAdvapi32Dll().GetFunctionOrRaise<RegOpenKeyTransactedWFunction>("RegOpenKeyTransactedW");
        const LONG status = openTransacted(parent, subKey, 0, access, &key, transaction, nullptr);
        return {static_cast<DWORD>(status), RegOpenKeyTransactedWCall};
    }
    const LONG status = RegOpenKeyExW(parent, subKey, 0, access, &key);
    return {static_cast<DWORD>(status), RegOpenKeyExWCall};
}

RegCallResult CreateRegistryKey(HKEY parent, const wchar_t* subKey, REGSAM access, HKEY& key, DWORD& disposition)
{
    // RegCreateKeyExW does not accept a null subkey; an empty one stands for parent itself.
    const LONG status =
        RegCreateKeyExW(parent, subKey ? subKey : L"", 0, nullptr, 0, access, nullptr, &key, &disposition);
    return {static_cast<DWORD>(status), RegCreateKeyExWCall};
}

} // namespace Ravix
