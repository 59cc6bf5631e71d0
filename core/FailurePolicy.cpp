/*
 * Decides whether a reported problem ends the run, from the force, interactive and
 * abortOnWarningMask settings in InstallerState. A handler may show a message box, prints its
 * console line and then either returns with a bit added to warnings or goes through Abort, which
 * throws SilentExit. FailInstallation takes only the second way. Callers of the other two must be
 * ready to carry on after the return.
 */
#include "core/FailurePolicy.h"
#include "foundation/Console.h"
#include "core/ExitCodes.h"
#include "core/InstallerState.h"
#include "core/SilentExit.h"
#include <string>

namespace {

constexpr std::wstring_view ErrorPrefix = L"ERROR: ";
constexpr std::wstring_view WarningPrefix = L"Warning: ";
constexpr std::wstring_view ForceHint = L"Note: use -force flag to override such failures";
constexpr std::wstring_view AbortingLine = L"Aborting...";

int ShowBox(std::wstring_view text, std::wstring_view title, UINT type)
{
    return MessageBoxW(nullptr, std::wstring(text).c_str(), std::wstring(title).c_str(), type);
}

bool AskYes(std::wstring_view text, std::wstring_view question, std::wstring_view title, UINT extraType)
{
    std::wstring body(text);
    body += question;
    return ShowBox(body, title, MB_YESNO | MB_ICONWARNING | extraType) == IDYES;
}

void PrintOutcome(bool abort, std::wstring_view consoleText)
{
    std::wstring line(abort ? ErrorPrefix : WarningPrefix);
    line += consoleText;
    PrintLine(line);
}

std::wstring& Note()
{
    static std::wstring note;
    return note;
}

[[noreturn]] void Abort(DWORD exitCode)
{
    if (!Note().empty())
        PrintLine(Note());
    PrintLine(AbortingLine);
    PrintLine();
    throw SilentExit{exitCode};
}

} // namespace

void FailInstallation(DWORD exitCode, std::wstring_view title, std::wstring_view boxText, std::wstring_view consoleText)
{
    if (InstallerState().interactive)
        ShowBox(boxText, title, MB_ICONERROR);
    PrintOutcome(true, consoleText);
    Abort(exitCode);
}

void HandleOverridableError(DWORD exitCode, std::wstring_view title, std::wstring_view boxText,
                            std::wstring_view consoleText, std::wstring_view question, bool defaultIsNo)
{
    InstallerStateRecord& state = InstallerState();
    // With force set no box is shown and the run continues; without it an unattended run aborts,
    // and an interactive one does unless the user answers Yes.
    bool abort = !state.force;
    if (abort && state.interactive)
        abort = !AskYes(boxText, question, title, defaultIsNo ? MB_DEFBUTTON2 : 0);
    PrintOutcome(abort, consoleText);
    if (!abort)
    {
        state.warnings |= WarningBit::ForcedContinue;
        return;
    }
    // An interactive user has just been asked, so the hint is for unattended runs, and only for
    // those without an abort mask.
    if (!state.interactive && state.abortOnWarningMask == 0)
        PrintLine(ForceHint);
    Abort(exitCode);
}

void HandleWarning(DWORD warningBit, std::wstring_view title, std::wstring_view askText, std::wstring_view informText,
                   std::wstring_view consoleText)
{
    InstallerStateRecord& state = InstallerState();
    bool abort = (state.abortOnWarningMask & warningBit) != 0;
    if (state.interactive)
    {
        // Force does not lift a masked abort; here it only suppresses the informing box. Mask 24
        // with bit 8 gives 8, so the question is asked, and No ends the run with 908.
        if (abort)
            abort = !AskYes(askText, ContinueAnywayQuestion, title, 0);
        else if (!informText.empty() && !state.force)
            ShowBox(informText, title, MB_ICONWARNING);
    }
    PrintOutcome(abort, consoleText);
    if (abort)
        Abort(ExitCode::AbortedOnWarningBase + warningBit);
    state.warnings |= warningBit;
}

void SetAbortNote(std::wstring_view note)
{
    Note() = std::wstring(note);
}

std::wstring_view AbortNote()
{
    // The view points into the static string, so the next SetAbortNote may invalidate it.
    return Note();
}
