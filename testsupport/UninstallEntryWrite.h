// Uninstall entries that tests make for the installer to find, in the 32-bit view it reads.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// One REG_SZ value of an entry: name and text.
using EntryValue = std::pair<std::wstring, std::wstring>;

// Creates the entry HKLM\...\Uninstall\keyName (or opens it) and writes its values; false when the key cannot
// be created or a value not written.
bool WriteUninstallEntry(const std::wstring& keyName, const std::vector<EntryValue>& values);
// Deletes the entry with everything below it; nothing when there is none.
void DeleteUninstallEntry(const std::wstring& keyName);

} // namespace testsupport
