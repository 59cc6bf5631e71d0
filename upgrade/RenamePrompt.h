#pragma once
// The question after a failed move of the existing installation directory: Abort, Retry or Reboot Windows.
#include <string>
#include <string_view>
#include "foundation/WException.h"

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

// Raised while the message box with buttons of its own, which the prompt needs, does not exist yet.
class RenamePromptUnavailable : public WStrException
{
public:
    static constexpr std::wstring_view Text =
        L"Installation step not available yet: rename prompt (message box with buttons of its own)";
    RenamePromptUnavailable() : WStrException(std::wstring(Text)) {}
};

// Shows the prompt with the failure text; returns one of RenamePromptAnswer (Abort also for Escape and
// the Close button).
int AskAfterFailedRename(std::wstring_view failureText);
