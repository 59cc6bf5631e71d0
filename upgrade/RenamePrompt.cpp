#include "upgrade/RenamePrompt.h"

int AskAfterFailedRename(std::wstring_view)
{
    throw RenamePromptUnavailable();
}
