// "-install": initialises the site's configuration folder Config\ below the installation folder, from
// the files named on the command line or from defaults, and a host keypair.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

struct InstallOptions
{
    bool force = false;
    DWORD abortOnWarningMask = 0;
    bool interactive = false;
    std::wstring keypairsFile;
    std::wstring settingsFile;
    std::wstring siteTypeSettingsFile;
};

namespace InstallCommandText {
inline constexpr std::wstring_view CannotRead = L"Warning: cannot read the ";
inline constexpr std::wstring_view SettingsFileKind = L"settings file '";
inline constexpr std::wstring_view SiteTypeFileKind = L"site type settings file '";
inline constexpr std::wstring_view KeypairsFileKind = L"keypairs file '";
inline constexpr std::wstring_view PartlyImported = L"Warning: not every setting could be imported from '";
inline constexpr std::wstring_view NoValidKeypair = L"Warning: no valid keypair in '";
inline constexpr std::wstring_view NewKeypair = L"Generating a new host keypair";
inline constexpr std::wstring_view Close = L"'";
inline constexpr std::wstring_view Error = L"ERROR: ";
inline constexpr std::wstring_view Saved = L"Configuration saved in '";
inline constexpr std::wstring_view AskCaption = L"Configuration import";
inline constexpr std::wstring_view AskContinue = L"\n\nDo you want to continue?";
inline constexpr std::wstring_view Aborting = L"Aborting...";
} // namespace InstallCommandText

// The option of a command-line switch name and value; false when the switch is not an install option.
bool SetInstallOption(InstallOptions& options, std::wstring_view name, const std::optional<std::wstring>& value);

// Initialises installDir\Config for the site with this service name; the exit code.
DWORD RunInstallCommand(const InstallOptions& options, const std::wstring& installDir, const std::wstring& serviceName);
