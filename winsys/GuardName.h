#pragma once
// Name of the guard that serialises edits of one shared registry value.
#include <string>
#include <string_view>

namespace Ravix {
constexpr std::wstring_view GuardNamePrefix = L"Tandrel-Ravix-CRegSafeModify-Guard-";

// SHA-1 of the UTF-16LE bytes of the key path immediately followed by those of the value name,
// as 40 upper-case hexadecimal digits.
std::wstring GuardDigest(std::wstring_view keyPath, std::wstring_view valueName);

// GuardNamePrefix followed by GuardDigest.
std::wstring GuardName(std::wstring_view keyPath, std::wstring_view valueName);
} // namespace Ravix
