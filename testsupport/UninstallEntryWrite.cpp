/*
 * Writes and deletes keys below the uninstall root of HKLM. Both functions ask for the 32-bit
 * view, so they meet the same key whatever the bitness of the test.
 */
#include "testsupport/UninstallEntryWrite.h"

#include <windows.h>

#include <shlwapi.h>

#include "winsys/UniqueHandle.h"
#include "core/ExistingInstallation.h"

namespace testsupport {

namespace {
std::wstring EntryPath(const std::wstring& keyName)
{
    return std::wstring(UninstallRootPath) + L"\\" + keyName;
}
} // namespace

bool WriteUninstallEntry(const std::wstring& keyName, const std::vector<EntryValue>& values)
{
    Ravix::UniqueHKey key;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, EntryPath(keyName).c_str(), 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_32KEY,
                        nullptr, key.put(), nullptr) != ERROR_SUCCESS)
        return false;
    bool written = true;
    // The write stands before && written, so later values are still written after a failure and
    // the failure is kept. The size counts the terminator: "abc" takes 8 bytes.
    for (const auto& [name, text] : values)
        written = RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS &&
                  written;
    return written;
}

void DeleteUninstallEntry(const std::wstring& keyName)
{
    Ravix::UniqueHKey root;
    // The view is chosen on the root handle, since SHDeleteKeyW has no parameter for it.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, std::wstring(UninstallRootPath).c_str(), 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                      root.put()) == ERROR_SUCCESS)
        SHDeleteKeyW(root.get(), keyName.c_str());
}

} // namespace testsupport
