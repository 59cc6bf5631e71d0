#pragma once
// The steps that follow the installation operations, before the commit, and the control panel after it.
#include <windows.h>
#include <string>
#include <string_view>

namespace PostInstallationText {
inline constexpr std::wstring_view SiteSettingsFile = L"\\Config\\TnSshServer-Settings.wst";
inline constexpr std::wstring_view FirstRunFlagName = L"FirstRunFlag";

inline constexpr std::wstring_view PasswordCacheTitle = L"Upgrading password cache failed";
inline constexpr std::wstring_view PasswordCacheFailed =
    L"Failed to upgrade password cache from Halvern 5.50 or earlier";

inline constexpr std::wstring_view RestartingServicePrefix = L"Restarting ";
inline constexpr std::wstring_view RestartingServiceSuffix = L" service.";
inline constexpr std::wstring_view RestartServiceTitle = L"Restarting service failed";
inline constexpr std::wstring_view RestartServiceAskPrefix = L"Restarting service ";
inline constexpr std::wstring_view RestartServiceAskMiddle = L" failed.\n";
inline constexpr std::wstring_view RestartServiceInformSuffix =
    L"\nPlease try starting service manually from Tandrel SSH Server Control Panel.";
inline constexpr std::wstring_view RestartServiceConsole = L"Restarting service failed: ";

inline constexpr std::wstring_view RestartRecommendedTitle = L"Windows restart is recommended";
inline constexpr std::wstring_view RestartRecommendedConsole = L"Windows restart is recommended. ";
} // namespace PostInstallationText

inline constexpr std::wstring_view RestartNoticeText =
    L"Public key authentication, as well as virtual accounts that use a custom security context, will not be "
    L"fully operational until Windows is restarted.";

// The operational version of the authentication package this installation needs loaded.
inline constexpr DWORD RequiredAuthenticationPackageVersion = 11;

// Copies the former product's key of the site into a site key that does not exist yet (warning 4 or 904).
void UpgradePasswordCache();

// Sets "FirstRunFlag" in the site key when neither the site nor -settings provides a settings file.
void MarkFirstRun();

// The configuration tool's command line for the options of this run.
std::wstring ConfigurationToolCommandLine();

// Runs the configuration tool: an exit code of 100 or more ends the run with it, a lower one adds warnings.
void RunConfigurationTool();

// Tells the shell that file associations changed.
void NotifyAssociationsChanged();

// Prints the restart line and starts the site's service (warning 8 or 908).
void RestartService(std::wstring_view siteName);

// The restart notice for an authentication package of this operational version (0 = unknown): false when
// the version is recent enough, otherwise warning 16 (or 916) and true.
bool ReportAuthenticationPackageVersion(DWORD version);

// Asks the authentication package loaded now for its operational version (0 when it cannot be asked) and
// reports the restart notice for it; true when the notice applies.
bool CheckAuthenticationPackage();

// Starts the site's control panel without waiting; every failure is ignored.
void StartControlPanel(bool minimised);
