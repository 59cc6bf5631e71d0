/*
 * Holds one prompt callback for the whole process; without one, a failed rename is answered with
 * Abort.
 */
#include "upgrade/RenamePrompt.h"

namespace {
RenamePrompt installedPrompt = nullptr;
}

void SetRenamePrompt(RenamePrompt prompt)
{
    installedPrompt = prompt;
}

int AskAfterFailedRename(std::wstring_view failureText)
{
    return installedPrompt ? installedPrompt(failureText) : RenamePromptAnswer::Abort;
}
