/*
 * Ends a run that cannot go on until Windows has restarted. An interactive run registers the
 * continuation before it asks, because the question's wording depends on whether that worked. With
 * or without a restart, the reason is printed and the run leaves through SilentExit.
 */
#include "upgrade/RestartAndExit.h"

#include <windows.h>
#include <string>

#include "foundation/Console.h"
#include "core/ExitCodes.h"
#include "core/InstallerState.h"
#include "core/SilentExit.h"
#include "upgrade/AbortLines.h"
#include "upgrade/RestartContinuation.h"

namespace {
bool AskToRestart(std::wstring_view siteName, bool registered)
{
    using namespace RestartAndExitText;
    const std::wstring text = std::wstring(AskText) + std::wstring(siteName) + std::wstring(AskTextMiddle) +
                              std::wstring(registered ? WillContinue : PleaseRerun) + std::wstring(AskQuestion);
    // No is the default button, so a stray Enter does not restart Windows.
    return MessageBoxW(nullptr, text.c_str(), std::wstring(AskCaption).c_str(),
                       MB_YESNO | MB_ICONSTOP | MB_DEFBUTTON2) == IDYES;
}
} // namespace

void RestartAndExit(std::wstring_view siteName)
{
    using namespace RestartAndExitText;
    // Stays false in a run that is not interactive, which therefore prints RerunLine as well.
    bool registered = false;
    bool restartNow = false;
    if (InstallerState().interactive)
    {
        registered = RegisterContinuation(siteName, true);
        restartNow = AskToRestart(siteName, registered);
    }
    PrintLine(std::wstring(ErrorLine) + std::wstring(siteName) + std::wstring(ErrorLineEnd));
    if (!registered)
        PrintLine(RerunLine);
    PrintAbortLines();
    if (restartNow)
        RestartWindows();
    throw SilentExit{ExitCode::RestartRequired};
}
