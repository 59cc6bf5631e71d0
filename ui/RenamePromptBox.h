#pragma once
// The question after a failed move of the existing installation directory, as a message box with the
// buttons "Abort", "Retry" and "Reboot Windows" (texts and answers in upgrade/RenamePrompt.h). The
// installer installs it for the upgrade layer with SetRenamePrompt(ShowRenamePromptBox).
#include <string_view>

#include "ui/MsgBox.h"

// The box for the failure text, ready to run.
void FillRenamePromptBox(MsgBox& box, std::wstring_view failureText);

// Shows the box; returns RenamePromptAnswer::Abort (also for Escape, the Close button and a box that
// cannot be shown), Retry or RebootWindows.
int ShowRenamePromptBox(std::wstring_view failureText);
