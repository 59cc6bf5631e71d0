#pragma once
// Continuing the installation after a Windows restart: the command line registered under the user's Run
// key, and the restart itself.
#include <string>
#include <string_view>

namespace RestartContinuationText {
inline constexpr std::wstring_view ContinuationSwitches = L" -interactive -acceptEULA";
inline constexpr std::wstring_view RestartFailedCaption = L"Windows restart failed";
inline constexpr std::wstring_view RestartFailedText = L"Restarting Windows failed: ";
inline constexpr std::wstring_view RestartFailedTextEnd = L"\n\nPlease restart Windows manually.";
} // namespace RestartContinuationText

// The full path of the running installer; empty when it cannot be determined.
std::wstring RunningInstallerPath();

// installerPath, interactive with the EULA accepted, the same installDir and the options of this run;
// -renameExistingDir only withMoveFlag.
std::wstring ContinuationCommandLine(std::wstring_view installerPath, bool withMoveFlag);

// Writes ContinuationCommandLine for the continuation copy of the running installer (ContinuationCopy) as the
// value site name + " Installer" under the user's Run key; false when the installer's path is unknown, the
// copy cannot be made or the write fails.
bool RegisterContinuation(std::wstring_view siteName, bool withMoveFlag);

// Enables SeShutdownPrivilege and restarts Windows; when that fails, says so in a message box.
void RestartWindows();
