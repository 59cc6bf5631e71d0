#pragma once
// Reading, writing and converting registry value data.
#include "winsys/RegOpen.h"
#include <vector>

namespace Ravix {

// Reads the value's type and data, whole even while another process makes it grow; a type other than the two
// accepted ones is error 1804.
RegCallResult QueryRawValue(HKEY key, const wchar_t* name, DWORD acceptedType, DWORD otherAcceptedType, DWORD& type,
                            std::vector<BYTE>& data);

// REG_SZ: the text up to the first NUL; REG_EXPAND_SZ: the expanded text. Missing terminator: error 13.
RegCallResult DecodeString(DWORD type, const std::vector<BYTE>& data, std::wstring& out);
// REG_DWORD or REG_DWORD_BIG_ENDIAN; fewer than 4 bytes: error 13.
RegCallResult DecodeNumber(DWORD type, const std::vector<BYTE>& data, DWORD& out);
// REG_MULTI_SZ split at its NULs; missing terminator: error 13.
RegCallResult DecodeStringList(const std::vector<BYTE>& data, StringList& out);

// The data RegSetValueExW receives: REG_SZ with its NUL; REG_MULTI_SZ with a NUL after each element and a final one.
std::vector<BYTE> EncodeString(std::wstring_view value);
std::vector<BYTE> EncodeStringList(const StringList& value);

RegCallResult ReadString(HKEY key, const wchar_t* name, DWORD& type, std::wstring& out);
RegCallResult ReadNumber(HKEY key, const wchar_t* name, DWORD& type, DWORD& out);
RegCallResult ReadStringList(HKEY key, const wchar_t* name, DWORD& type, StringList& out);

RegCallResult WriteValue(HKEY key, const wchar_t* name, DWORD type, const void* data, DWORD size);
RegCallResult DeleteValue(HKEY key, const wchar_t* name);
// The names of the key's subkeys in enumeration order.
RegCallResult ListSubKeys(HKEY key, StringList& out);

} // namespace Ravix
