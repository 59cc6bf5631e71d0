#pragma once
// Removing the existing installation of the target site before installing, by running an uninstaller
// unattended: the installation's own for this version or newer, an unpacked copy of the package's for older.
#include <windows.h>
#include <string>
#include <string_view>
#include "core/VersionOrder.h"

namespace UninstallExistingText {
inline constexpr std::wstring_view Uninstalling = L"Uninstalling the existing ";
inline constexpr std::wstring_view UninstallingEnd = L" installation";
inline constexpr std::wstring_view LaunchFailed = L"Launching uninstaller failed: ";
inline constexpr std::wstring_view ResultFailed = L"Uninstaller failed with error code 0x";
inline constexpr std::wstring_view FailureCaption = L"Uninstallation failure";
inline constexpr std::wstring_view RemovedNote = L"Note: the existing ";
inline constexpr std::wstring_view RemovedNoteMiddle =
    L" installation has been removed; to install the site again, run: ";
} // namespace UninstallExistingText

// Versions whose uninstaller knows -reinstall and -skipUnregSvc are greater than this one.
inline constexpr std::wstring_view LastVersionWithoutReinstall = L"5.26";

// "Uninstaller failed with error code 0x" + the result in hexadecimal + its first detail; empty when the
// result (at most 0xFFFF) is no failure.
std::wstring UninstallerFailureText(DWORD result);

struct PreviousRemoval
{
    bool removed = false; // an uninstaller ran and the run goes on
    bool serviceKept = false; // it was told to leave the service registered (-skipUnregSvc)
};

// Runs the uninstaller of the installation registered under existingKeyName, when it has one. A failure is
// an overridable error (107); a result asking for a restart ends the run through RestartAndExit (300).
// Once it ran, every later abort says that the installation was removed and which command installs it.
PreviousRemoval UninstallExisting(std::wstring_view existingKeyName, std::wstring_view siteName);
