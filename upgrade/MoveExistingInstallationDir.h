#pragma once
// Moving the directory of an existing installation to the new installation directory (-renameExistingDir).
#include <string_view>

namespace MoveExistingInstallationDirText {
inline constexpr std::wstring_view MovingFrom = L"Moving installation directory from: ";
inline constexpr std::wstring_view MovingTo = L"To: ";
inline constexpr std::wstring_view MovingToEnd = L". ";
inline constexpr std::wstring_view Unable = L"Unable to rename SSH Server installation directory: ";
inline constexpr std::wstring_view RestartHint = L"If the problem persists, system restart may be required.";
inline constexpr std::wstring_view UnableToSchedule =
    L"Unable to schedule SSH Server installation directory rename on reboot: ";
inline constexpr std::wstring_view AutostartCaption = L"Autostart scheduling failed";
inline constexpr std::wstring_view AutostartText =
    L"Error scheduling auto-run for Tandrel SSH Server installer. Please re-run the installer after Windows is "
    L"restarted.";
inline constexpr std::wstring_view RetargetFailed = L"Error modifying 'PendingFileRenameOperations' registry value.";
} // namespace MoveExistingInstallationDirText

// Moves renameExistingDir to installDir, when set, and retargets pending file operations into the new
// directory. A failed move ends the run with 116; interactively the user may retry, or have Windows move
// the directory at a restart after which the installer continues (siteName names the continuation).
void MoveExistingInstallationDir(std::wstring_view siteName);
