/*
 * Turns an already existing target file into an overridable error, with the path quoted in the box
 * text and left out of the console text.
 */
#include "InstallLib/ConfirmOverwrite.h"

#include "core/ExitCodes.h"
#include "core/FailurePolicy.h"

void ConfirmOverwrite(const std::wstring& path)
{
    const std::wstring boxText =
        std::wstring(ConfirmOverwriteText::BoxStart) + path + std::wstring(ConfirmOverwriteText::BoxEnd);
    HandleOverridableError(ExitCode::TargetFileExists, ConfirmOverwriteText::Title, boxText,
                           ConfirmOverwriteText::Console, {}, false);
}
