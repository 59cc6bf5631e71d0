#pragma once
// The installations of the product found in the uninstall entries, in the current and the former naming.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ExistingInstallation
{
    std::wstring uninstallKeyName; // the subkey name under the Uninstall key
    std::wstring counterpartName; // the same site's name in the other naming
    std::wstring installDir;
    std::wstring targetDir; // installDir, or where -renameExistingDir moves it
    std::wstring version;
    std::wstring versionInfo;
};

using ExistingInstallations = std::vector<ExistingInstallation>;

inline constexpr std::wstring_view UninstallRootPath = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// Every readable uninstall entry of a site, in enumeration order; unreadable entries are left out.
ExistingInstallations LoadExistingInstallations();

// The first installation whose key name or counterpart name equals siteName, ignoring case.
std::optional<ExistingInstallation> FindExistingInstallation(const ExistingInstallations& installations,
                                                             std::wstring_view siteName);

// The site name of installDir, or the uninstall key name of the existing installation registered for it
// (which may be in the former naming).
std::wstring RegisteredSiteName(const ExistingInstallations& installations, std::wstring_view installDir);

// "SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\" + keyName.
std::wstring UninstallKeyPath(std::wstring_view keyName);

// A string value of an uninstall entry under HKEY_LOCAL_MACHINE; empty on any failure.
std::wstring ReadUninstallValue(std::wstring_view keyName, std::wstring_view valueName);
