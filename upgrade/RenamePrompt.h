#pragma once
// The question after a failed move of the existing installation directory: Abort, Retry or Reboot Windows.
#include <string>
#include <string_view>

namespace RenamePromptText {
inline constexpr std::wstring_view Caption = L"Renaming installation directory failed";
inline constexpr std::wstring_view Text = L"Unable to rename Tandrel SSH Server installation directory:\n\n";
inline constexpr std::wstring_view TextEnd =
    L"\n\nPress 'Abort' to abort installation.\nPress 'Retry' to try renaming the installation directory "
    L"again.\nPress 'Reboot Windows' to proceed with system restart. Tandrel SSH Server installation will "
    L"continue automatically when you log in again.\n";
inline constexpr std::wstring_view AbortButton = L"Abort";
inline constexpr std::wstring_view RetryButton = L"Retry";
inline constexpr std::wstring_view RebootButton = L"Reboot Windows";
} // namespace RenamePromptText

namespace RenamePromptAnswer {
constexpr int Abort = 2;
constexpr int Retry = 10;
constexpr int RebootWindows = 11;
} // namespace RenamePromptAnswer

// Shows the prompt with the failure text and returns one of RenamePromptAnswer. The box with buttons of its
// own belongs to the user interface above this layer; the installer installs it at start.
using RenamePrompt = int (*)(std::wstring_view failureText);
void SetRenamePrompt(RenamePrompt prompt);

// The installed prompt's answer (Abort also for Escape and the Close button); Abort when none is installed.
int AskAfterFailedRename(std::wstring_view failureText);
