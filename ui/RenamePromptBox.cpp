/*
 * Fills a message box with the failure text between two fixed parts and three answer buttons, runs
 * it, and reduces its result to one of the three RenamePromptAnswer values.
 */
#include "ui/RenamePromptBox.h"

#include <string>

#include "upgrade/RenamePrompt.h"

namespace {
constexpr int16_t ButtonHeight = 14;
constexpr int16_t ButtonWidth = 55;
constexpr int16_t RebootButtonWidth = 77;
} // namespace

void FillRenamePromptBox(MsgBox& box, std::wstring_view failureText)
{
    using namespace RenamePromptText;
    box.SetTitle(std::wstring(Caption));
    box.icon = MsgBoxStc();
    box.text = MsgBoxRchEdt2(std::wstring(Text) + std::wstring(failureText) + std::wstring(TextEnd));
    // The failure text is shown as it is, with nothing in it turned into a link.
    box.detectUrls = false;
    box.buttons = {
        MsgBoxBtn(RenamePromptAnswer::Abort, std::wstring(AbortButton), ButtonWidth, ButtonHeight),
        MsgBoxBtn(RenamePromptAnswer::Retry, std::wstring(RetryButton), ButtonWidth, ButtonHeight),
        MsgBoxBtn(RenamePromptAnswer::RebootWindows, std::wstring(RebootButton), RebootButtonWidth, ButtonHeight),
    };
}

int ShowRenamePromptBox(std::wstring_view failureText)
{
    MsgBox box;
    FillRenamePromptBox(box, failureText);
    const int answer = box.Run();
    // Any result other than Retry or RebootWindows becomes Abort, so callers need to handle just
    // these three values.
    return answer == RenamePromptAnswer::Retry || answer == RenamePromptAnswer::RebootWindows
               ? answer
               : RenamePromptAnswer::Abort;
}
