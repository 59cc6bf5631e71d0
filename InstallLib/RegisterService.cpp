/*
 * Runs the service executable with one switch to register the service and with another to
 * unregister it on rollback. RunServiceSwitch turns both a non-zero exit code and a standard
 * exception into a reason text, so its callers only test for an empty string.
 */
#include "InstallLib/RegisterService.h"
#include "core/RunJournal.h"

#include <exception>

#include "foundation/Console.h"
#include "foundation/TextConversion.h"
#include "winsys/CommandLineArgument.h"
#include "winsys/ReceivedExitCodeText.h"
#include "winsys/RunProcess.h"
#include "core/ExitCodes.h"
#include "core/FailurePolicy.h"
#include "core/UninstallCommands.h"

using namespace RegisterServiceText;

namespace {
// Runs the executable with the switch: empty on exit code 0, otherwise the reason of the failure.
std::wstring RunServiceSwitch(const std::wstring& path, std::wstring_view switchText)
{
    try
    {
        const DWORD code = RunProcess(QuoteArgument(path, Quoting::Always) + std::wstring(switchText), true);
        // The period is added here already, so WithPeriod leaves this reason as it is; the text of
        // an exception may lack one.
        return code == 0 ? std::wstring() : ReceivedExitCodeText(code) + L".";
    }
    catch (const std::exception& error)
    {
        return NarrowToWide(error.what());
    }
}

std::wstring WithPeriod(std::wstring text)
{
    if (text.empty() || text.back() != L'.')
        text += L'.';
    return text;
}
} // namespace

RegisterService::RegisterService(RunJournal& journal, const std::wstring& servicePath) : path(servicePath)
{
    PrintLine(std::wstring(Registering) + path + L"'");
    journal.Record(ExitCode::ServiceRegistrationFailed, UninstallCommand::UnregSvc, path);
    const std::wstring reason = RunServiceSwitch(path, ServiceSwitch::Register);
    done = reason.empty();
    if (done)
    {
        // The journal had the command beforehand to cover an interrupted run; the uninstall list
        // gets it only once the service is registered.
        AppendUninstallCommand(UninstallCommand::UnregSvc, path);
        return;
    }
    // If this returns, the failure was overridden and done stays false, so no rollback follows. If
    // it throws, the destructor does not run at all, because construction never finished.
    HandleOverridableError(ExitCode::ServiceRegistrationFailed, FailedTitle,
                           std::wstring(Registering) + path + std::wstring(BoxFailed) + WithPeriod(reason),
                           std::wstring(FailedConsole) + reason, ContinueAnywayQuestion, false);
}

RegisterService::~RegisterService()
{
    if (!RollbackDue(done))
        return;
    try
    {
        PrintLine(std::wstring(RollbackUnregistering) + path + L"'");
        const std::wstring reason = RunServiceSwitch(path, ServiceSwitch::Unregister);
        if (reason.empty())
            return;
        PrintLine(RollbackFailed);
        PrintLine(reason);
    }
    catch (...)
    {
        // A rollback reports what it can and goes on.
    }
}
