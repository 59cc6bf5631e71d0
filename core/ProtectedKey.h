#pragma once
// Keys below the product key that elevated programs read back and act on (the run journal, the records of
// the authentication package's shares): created so that only Administrators and SYSTEM can change them, in
// the 32-bit view the installer and the uninstaller share.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "winsys/UniqueHandle.h"

// Opens the HKLM-relative key for querying and setting values, creating it and every missing key between it
// and the product key with the protected descriptor. Raises SystemError.
Ravix::UniqueHKey CreateProtectedMachineKey(std::wstring_view path);
// RegFlushKey, its result checked: the key's values are on the disk before the change they announce. Raises
// SystemError.
void FlushProtectedKey(HKEY key);
// The owner of an open key, when it is not trusted (winsys/ObjectTrust.h): the principal as a text; empty
// when the owner is trusted or absent. An owner that cannot be read counts as not trusted.
std::wstring UntrustedKeyOwner(HKEY key);
// A REG_SZ value of an open key; none when it is missing or of another type.
std::optional<std::wstring> ReadKeyString(HKEY key, std::wstring_view name);
// Writes a REG_SZ value. Raises SystemError.
void WriteKeyString(HKEY key, std::wstring_view name, std::wstring_view value);
// Deletes the HKLM-relative key when it has neither values nor subkeys.
void DeleteEmptyMachineKey(std::wstring_view path);
