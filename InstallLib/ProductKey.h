#pragma once
// The product registry key HKLM\SOFTWARE\Tandrel.
#include <string_view>

namespace ProductKeyText {
inline constexpr std::wstring_view Creating = L"Creating Tandrel registry key";
inline constexpr std::wstring_view CreateFailedTitle = L"Creating Tandrel registry key failed";
inline constexpr std::wstring_view SecureFailedTitle = L"Setting access control for Tandrel registry key failed";
inline constexpr std::wstring_view BoxCaption = L"Creating Tandrel registry key failed";
inline constexpr std::wstring_view RunAsAdministratorBox = L"\nTry running installer as Administrator.";
inline constexpr std::wstring_view RunAsAdministratorLine = L"Try running installer as Administrator.";
} // namespace ProductKeyText

// Creates the product key; a new key gets the DACL of HKLM\SOFTWARE as its own, an existing key is left
// as it is. A failure ends the run with 106 unless an administrator's -force or the user lets it pass.
void CreateProductKey();
