#pragma once
// Whether a key of HKEY_LOCAL_MACHINE exists, in this process's registry view.
#include <windows.h>
#include <string>

#include "winsys/UniqueHandle.h"

namespace Ravix {
// A key that cannot be opened for reading its values counts as absent.
inline bool MachineKeyExists(const std::wstring& subKey)
{
    UniqueHKey key;
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, KEY_QUERY_VALUE, key.put()) == ERROR_SUCCESS;
}
} // namespace Ravix
