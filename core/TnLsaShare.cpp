/*
 * Keeps one registry value per site that tells whether the site still holds its share of the
 * package. Reading never fails outwardly, writing throws, and deleting reports by its result,
 * taking the key along once it is empty.
 */
#include "core/TnLsaShare.h"

#include <string>

#include "foundation/CallNames.h"
#include "foundation/WException.h"
#include "winsys/UniqueHandle.h"
#include "core/ProtectedKey.h"

using namespace TnLsaShareFormat;

namespace {
// Selects the same 32-bit branch from 32-bit and 64-bit processes alike.
constexpr REGSAM View = KEY_WOW64_32KEY;
} // namespace

TnLsaShare ReadTnLsaShare(std::wstring_view site)
{
    Ravix::UniqueHKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, std::wstring(KeyPath).c_str(), 0, KEY_QUERY_VALUE | View, key.put()) !=
        ERROR_SUCCESS)
        return TnLsaShare::Unrecorded;
    DWORD value = 0, size = sizeof value, type = 0;
    // The type and size tests keep a string or a shorter value from passing as a number.
    if (RegQueryValueExW(key.get(), std::wstring(site).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value),
                         &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value)
        return TnLsaShare::Unrecorded;
    // Any number but 1 reads as GivenBack.
    return value == Held ? TnLsaShare::Held : TnLsaShare::GivenBack;
}

void WriteTnLsaShare(std::wstring_view site, TnLsaShare share)
{
    const Ravix::UniqueHKey key = CreateProtectedMachineKey(KeyPath);
    const DWORD value = share == TnLsaShare::Held ? Held : GivenBack;
    const LSTATUS status = RegSetValueExW(key.get(), std::wstring(site).c_str(), 0, REG_DWORD,
                                          reinterpret_cast<const BYTE*>(&value), sizeof value);
    if (status != ERROR_SUCCESS)
        throw SystemError(RegSetValueExCall, static_cast<DWORD>(status));
    // The record must reach the disk before the caller changes the count it announces.
    FlushProtectedKey(key.get());
}

bool DeleteTnLsaShare(std::wstring_view site)
{
    Ravix::UniqueHKey key;
    const LSTATUS opened = RegOpenKeyExW(HKEY_LOCAL_MACHINE, std::wstring(KeyPath).c_str(), 0,
                                         KEY_QUERY_VALUE | KEY_SET_VALUE | View, key.put());
    // No key means no record, which is already the wanted state.
    if (opened == ERROR_FILE_NOT_FOUND)
        return true;
    if (opened != ERROR_SUCCESS)
        return false;
    const LSTATUS deleted = RegDeleteValueW(key.get(), std::wstring(site).c_str());
    if (deleted != ERROR_SUCCESS && deleted != ERROR_FILE_NOT_FOUND)
        return false;
    // Tidying only: if this query fails the key stays, but the record is gone and the result is
    // still true.
    DWORD subkeys = 0, values = 0;
    if (RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                         nullptr, nullptr) == ERROR_SUCCESS &&
        subkeys == 0 && values == 0)
    {
        // A deleted key lingers until its open handles close, so this one is released first.
        key.reset();
        DeleteEmptyMachineKey(KeyPath);
    }
    return true;
}
