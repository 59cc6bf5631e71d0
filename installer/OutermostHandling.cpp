/*
 * Wraps the installation in one chain of catch clauses, so that a normal return and a thrown
 * exception both end as a single exit code. The inner function maps the outcome to that code and
 * prints the error's own line. The outer one then looks only at the code to decide whether a
 * longer text follows, which is why the error line comes before the usage text.
 */
#include "installer/OutermostHandling.h"
#include "foundation/CodePageText.h"
#include "foundation/Console.h"
#include "foundation/WException.h"
#include "core/ExitCodes.h"
#include "core/InstallerState.h"
#include "core/ReturnCodeText.h"
#include "core/SilentExit.h"
#include "installer/CmdLine.h"
#include "installer/HelpTexts.h"
#include <string>

namespace {

constexpr std::wstring_view ErrorPrefix = L"ERROR: ";
constexpr std::wstring_view WExceptionCaught = L"Exception caught: ";
constexpr std::wstring_view StdExceptionCaught = L"std::exception caught: ";
constexpr std::wstring_view UnrecognizedExceptionCaught = L"Unrecognized exception caught";
constexpr const wchar_t* ExceptionBoxCaption = L"Exception";

// The line is printed before the box opens, so the console already shows it while the box waits.
// An unattended run gets no box and cannot hang on one.
DWORD ReportException(const std::wstring& message)
{
    PrintLine(std::wstring(ErrorPrefix) + message);
    if (InstallerState().interactive)
        MessageBoxW(nullptr, message.c_str(), ExceptionBoxCaption, MB_ICONERROR);
    return ExitCode::TerminatedByException;
}

DWORD Run(const std::function<void()>& run)
{
    try
    {
        run();
        // The collected warning bits are the exit code: bits 8 and 16 give 24, and 0 means no
        // warnings.
        return InstallerState().warnings;
    }
    catch (const SilentExit& exit)
    {
        // Nothing is printed here; for 200 and 201 the caller adds the text.
        return exit.exitCode;
    }
    catch (const CmdLine::Err& error)
    {
        PrintLine(error.Description());
        PrintLine();
        return ExitCode::UsageError;
    }
    catch (const WException& error)
    {
        return ReportException(std::wstring(WExceptionCaught) + std::wstring(error.Description()));
    }
    catch (const std::exception& error)
    {
        const std::optional<std::wstring> what = TryNarrowToWide(error.what(), CP_ACP);
        // A text that does not convert is reported as the conversion's own failure, still with the exit code.
        if (!what)
            return ReportException(std::wstring(WExceptionCaught) + std::wstring(N2WException::Text));
        return ReportException(std::wstring(StdExceptionCaught) + *what);
    }
    catch (...)
    {
        return ReportException(std::wstring(UnrecognizedExceptionCaught));
    }
}

} // namespace

DWORD RunWithOutermostHandling(const std::function<void()>& run)
{
    const DWORD exitCode = Run(run);
    switch (exitCode)
    {
    case ExitCode::HelpShown:
        PrintLine(HelpText());
        break;
    case ExitCode::UsageError:
        PrintLine(UsageText());
        break;
    case ExitCode::ReturnCodeHelpShown:
        PrintLine(ReturnCodeText());
        break;
    default:
        break;
    }
    return exitCode;
}
