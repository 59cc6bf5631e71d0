// The uninstaller from its command line to its exit code.
#pragma once

#include <windows.h>

#include <string_view>

namespace UninstallProgramText {
inline constexpr std::wstring_view Uninstalling = L"Uninstalling ";
inline constexpr std::wstring_view LoadingFailed = L"Loading uninstallation information failed: ";
inline constexpr std::wstring_view NoCommands = L"no \"UninstallParam\" in the uninstall entry '";
inline constexpr std::wstring_view Close = L"'";
inline constexpr std::wstring_view ConfirmCaption = L"Uninstall";
inline constexpr std::wstring_view ConfirmQuestionStart = L"Do you want to remove ";
inline constexpr std::wstring_view ConfirmQuestionEnd = L" and all of its components?";
inline constexpr std::wstring_view Cancelled = L"Uninstallation cancelled.";
inline constexpr std::wstring_view ResultText = L"Uninstallation result: 0x";
inline constexpr std::wstring_view ExceptionCaught = L"ERROR: Exception caught: ";
inline constexpr std::wstring_view NoJournal = L"There is no interrupted installation to undo of '";
} // namespace UninstallProgramText

// Runs the uninstaller with its arguments; the exit code (UninstallResult).
DWORD RunUninstallProgram(int argc, const wchar_t* const* argv);
