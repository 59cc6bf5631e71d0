#pragma once
// The product's name and version as the installer shows and registers them.
#include <string>
#include <string_view>

constexpr std::wstring_view ProductName = L"Tandrel SSH Server";
constexpr std::wstring_view ProductVersion = L"6.31";
// The publisher the uninstall entry names: the same text as the package-manager manifest's.
constexpr std::wstring_view ProductPublisher = L"Tandrel";
// The product web page: named in the help text and behind the installer window's web page link.
constexpr std::wstring_view ProductWebPage = L"https://www.tandrel.com/sshserver/";

// "Tandrel SSH Server 6.31 installation completed."
inline std::wstring CompletionText()
{
    return std::wstring(ProductName) + L" " + std::wstring(ProductVersion) + L" installation completed.";
}
