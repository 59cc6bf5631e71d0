#pragma once
// The rules a new site's id and folder obey, the same at both entrances (the command line and the installer
// window), each with its one text. A text is written for the command line; the window names its own fields
// instead (RefusalTextFor).
#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/ExistingInstallation.h"

inline constexpr size_t MaxSiteIdLength = 64;

inline constexpr std::wstring_view InvalidSiteNameText =
    L"The '-siteName' parameter is either empty or consists of invalid characters.";
inline constexpr std::wstring_view UnsafeSiteIdText =
    L"The '-site' parameter may not hold control characters or any of \\ / : * ? \" < > | %, begin or end\n"
    L"with a space or a dot, be a device name such as CON, NUL, COM1 or LPT1, or be longer than 64 characters.";
static_assert(MaxSiteIdLength == 64, "UnsafeSiteIdText names the limit");
inline constexpr std::wstring_view SharedServiceNamePrefix = L"The site '";
inline constexpr std::wstring_view SharedServiceNameMiddle = L"' would use the service and registry key '";
inline constexpr std::wstring_view SharedServiceNameWith = L"'\nof the installed site '";
inline constexpr std::wstring_view SharedServiceNameSuffix =
    L"'. Choose a site name that differs from it in its letters, digits, '-' or '_'.";

inline constexpr std::wstring_view InstallDirNotAPathText = L"The '-installDir' parameter does not name a folder: ";
inline constexpr std::wstring_view InstallDirIsDriveRelativeText =
    L"The '-installDir' parameter names a folder relative to the current folder of a drive: ";
inline constexpr std::wstring_view InstallDirIsRootText =
    L"The '-installDir' parameter names the root of a drive or share: ";
inline constexpr std::wstring_view InstallDirIsDeviceText =
    L"The '-installDir' parameter names a device or a path of the \\\\?\\ or \\\\.\\ form: ";
inline constexpr std::wstring_view InstallDirInWindowsText =
    L"The '-installDir' parameter names the Windows folder or a folder below it: ";
inline constexpr std::wstring_view InstallDirIsProgramFilesText =
    L"The '-installDir' parameter names the program-files folder itself: ";
// The service manager keeps the service's program path as REG_EXPAND_SZ: a '%' in it would be expanded.
inline constexpr std::wstring_view InstallDirHoldsPercentText =
    L"The '-installDir' parameter holds a '%', which Windows would expand in the service's program path: ";
// The same for the folder of an installed site that -site or -renameExistingDir leads to.
inline constexpr std::wstring_view SiteFolderHoldsPercentText =
    L"The site's folder holds a '%', which Windows would expand in the service's program path: ";

// Where a refused value was given.
enum class Entrance
{
    CommandLine,
    Window
};

// A choice that cannot be installed: the reason in one sentence, and the exit code an unattended run ends with.
struct SiteRefusal
{
    DWORD exitCode;
    std::wstring text;
};

// A text of this file as the entrance shows it: the window says "The location" and "The site name" where
// the command line names its parameters.
std::wstring RefusalTextFor(std::wstring_view commandLineText, Entrance entrance);

// True when id is 1 to MaxSiteIdLength characters long, holds no control character and none of
// \ / : * ? " < > | %, neither begins nor ends with a space or a dot, and is not a device name such as CON,
// NUL, COM1 or LPT1 (with or without an extension).
bool IsSafeSiteId(std::wstring_view id);

// The id rule of a named site's id (the text after the prefix): at least one of the characters a site id
// keeps (InvalidSiteNameText), and IsSafeSiteId (UnsafeSiteIdText); 210.
std::optional<SiteRefusal> SiteIdRefusal(std::wstring_view id, Entrance entrance);

// A folder made absolute and canonical, or why it cannot be a site's folder.
struct CheckedFolder
{
    std::wstring folder; // GetFullPathNameW's form without trailing backslashes, spaces and dots
    std::optional<SiteRefusal> refusal;
};
// The folder rules (210): not drive-relative ("C:folder"), a path, not a device path, not a drive or share
// root, not the Windows folder or below, not a program-files folder itself, no '%'. A relative folder is
// taken from the process's current folder.
CheckedFolder CheckSiteFolder(std::wstring_view given, Entrance entrance);

// A new site whose service and site key would be those of an installed site of another name (210).
std::optional<SiteRefusal> SharedServiceNameRefusal(const ExistingInstallations& installations,
                                                    std::wstring_view siteName);
