/*
 * Stores the panel's window position as two DWORD values in a registry key per service under
 * HKEY_CURRENT_USER, and removes them again. A position is optional: loading gives nothing unless
 * both values are present, and a failed save is not reported. Removal works from the site's key
 * upwards, so that a parent is examined after its child has gone.
 */
#include "programs/TssCtrl/PanelSettings.h"

#include <shlwapi.h>

#include "winsys/UniqueHandle.h"
#include "programs/common/ControlPanelNames.h"

namespace {

constexpr wchar_t LeftValue[] = L"WindowLeft";
constexpr wchar_t TopValue[] = L"WindowTop";
constexpr wchar_t ProductKey[] = L"Software\\Tandrel";

bool ReadDword(const std::wstring& key, const wchar_t* name, DWORD& value)
{
    DWORD size = sizeof value;
    return RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size) ==
           ERROR_SUCCESS;
}

// Deletes the key only when it holds neither subkeys nor values.
void DeleteIfEmpty(const wchar_t* subKey)
{
    Ravix::UniqueHKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, subKey, 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS)
        return;
    // The counts start at 1, so the key counts as occupied until the query says otherwise. Values
    // have to be checked here because RegDeleteKeyW refuses a key with subkeys but deletes one
    // with values.
    DWORD subKeys = 1;
    DWORD values = 1;
    const LSTATUS status = RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                                            nullptr, nullptr, nullptr, nullptr);
    // Closed before the deletion, since a deleted key remains until its last handle is closed.
    key.reset();
    if (status == ERROR_SUCCESS && subKeys == 0 && values == 0)
        RegDeleteKeyW(HKEY_CURRENT_USER, subKey);
}

} // namespace

std::optional<POINT> LoadPanelPosition(const std::wstring& serviceName)
{
    const std::wstring key = ControlPanelSettingsKey(serviceName);
    DWORD left = 0;
    DWORD top = 0;
    if (!ReadDword(key, LeftValue, left) || !ReadDword(key, TopValue, top))
        return std::nullopt;
    return POINT{static_cast<LONG>(left), static_cast<LONG>(top)};
}

void SavePanelPosition(const std::wstring& serviceName, POINT position)
{
    Ravix::UniqueHKey key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, ControlPanelSettingsKey(serviceName).c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                        nullptr, key.put(), nullptr) != ERROR_SUCCESS)
        return;
    // Coordinates can be negative on a monitor left of or above the primary one. The casts keep
    // the bits: -1200 is stored as 4294966096, and LoadPanelPosition turns it back into -1200.
    const DWORD left = static_cast<DWORD>(position.x);
    const DWORD top = static_cast<DWORD>(position.y);
    RegSetValueExW(key.get(), LeftValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&left), sizeof left);
    RegSetValueExW(key.get(), TopValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&top), sizeof top);
}

void RemovePanelSettings(const std::wstring& serviceName)
{
    SHDeleteKeyW(HKEY_CURRENT_USER, ControlPanelSettingsKey(serviceName).c_str());
    DeleteIfEmpty(std::wstring(ControlPanelName::SettingsRoot).c_str());
    DeleteIfEmpty(ProductKey);
}
