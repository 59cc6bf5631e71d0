// Reading machine state back in tests: file contents, folder trees, HKLM values (in this process's registry
// view) and service states, straight from the Win32 API.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "winsys/MachineKeyExists.h"

namespace testsupport {

// The whole content of a file; empty when it cannot be opened.
std::string ContentOf(const std::wstring& path);

// Names (relative to the folder, subfolders joined with a backslash) and contents of every file below it.
std::map<std::wstring, std::string> FilesBelow(const std::wstring& folder);

// The names of the entries of folder that match pattern, "." and ".." left out, in the order listed.
std::vector<std::wstring> NamesIn(const std::wstring& folder, const std::wstring& pattern = L"*");

// The names of the key's direct subkeys.
std::vector<std::wstring> SubkeyNames(HKEY key);

// The product's own test for a key of HKLM.
using Ravix::MachineKeyExists;
// A REG_SZ or REG_DWORD value of HKLM\subKey; empty / missing when it is not there.
std::wstring MachineString(const std::wstring& subKey, const wchar_t* name);
DWORD MachineNumber(const std::wstring& subKey, const wchar_t* name, DWORD missing = 0);

// The current state of a service (SERVICE_RUNNING, ...); 0 when there is no such service or it cannot be asked.
DWORD ServiceState(const std::wstring& serviceName);

// The elements of a REG_MULTI_SZ value of root\subKey as stored, the empty ones included (the list's
// terminator is not one); empty when the value is missing or of another type. Read whole even while another
// process changes the value.
std::vector<std::wstring> MultiStringValue(HKEY root, const std::wstring& subKey, const wchar_t* name);

// The elements of "PendingFileRenameOperations" as stored, the empty ones (a deletion's target) included.
std::vector<std::wstring> PendingFileRenameOperations();

} // namespace testsupport
