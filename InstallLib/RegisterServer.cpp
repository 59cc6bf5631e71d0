/*
 * Has a COM server register itself during construction and unregister itself when the object is
 * destroyed with a rollback due. Run serves both directions: it starts an executable with a switch
 * or calls an export of a DLL, and reports a non-zero exit code as an InstallError. The
 * constructor hands such an error to the override handling, while the destructor only prints it,
 * since an exception must not leave a destructor.
 */
#include "InstallLib/RegisterServer.h"
#include "core/RunJournal.h"

#include <windows.h>

#include "foundation/Console.h"
#include "foundation/TextConversion.h"
#include "foundation/WException.h"
#include "foundation/WindowsErrorText.h"
#include "winsys/CommandLineArgument.h"
#include "winsys/ComScope.h"
#include "winsys/DllServer.h"
#include "winsys/Path.h"
#include "winsys/ReceivedExitCodeText.h"
#include "winsys/RunProcess.h"
#include "core/ExitCodes.h"
#include "core/FailurePolicy.h"
#include "core/UninstallCommands.h"

using namespace RegisterServerText;

namespace {
constexpr const char* RegisterExport = "DllRegisterServer";
constexpr const char* UnregisterExport = "DllUnregisterServer";

std::wstring WithPeriod(std::wstring text)
{
    if (text.empty() || text.back() != L'.')
        text += L'.';
    return text;
}
} // namespace

RegisterServer::RegisterServer(RunJournal& journal, const std::wstring& serverPath)
    : path(serverPath), isExe(IsExecutablePath(serverPath))
{
    PrintLine(std::wstring(Registering) + path + L"'");
    try
    {
        // Recorded first because a server that fails or is interrupted midway may already have
        // registered something.
        journal.Record(ExitCode::ServerRegistrationFailed, UninstallCommand::UnregSvr, path);
        Run(ServerSwitch::Register, false, RegisterExport);
        AppendUninstallCommand(UninstallCommand::UnregSvr, path);
        // Set last, so an overridden failure leaves it false and the destructor then does not
        // unregister the server.
        done = true;
    }
    catch (const InstallError& error)
    {
        const std::wstring description(error.Description());
        HandleOverridableError(ExitCode::ServerRegistrationFailed, FailedTitle,
                               std::wstring(Registering) + path + std::wstring(BoxFailed) + WithPeriod(description),
                               std::wstring(FailedConsole) + description, ContinueAnywayQuestion, false);
    }
}

RegisterServer::~RegisterServer()
{
    if (!RollbackDue(done))
        return;
    try
    {
        PrintLine(std::wstring(RollbackUnregistering) + path + L"'");
        try
        {
            Run(ServerSwitch::Unregister, true, UnregisterExport);
        }
        catch (const InstallError& error)
        {
            PrintLine(RollbackFailed);
            PrintLine(error.Description());
        }
    }
    catch (...)
    {
        // A rollback reports what it can and goes on.
    }
}

void RegisterServer::Run(std::wstring_view exeSwitch, bool inheritHandles, const char* dllExport) const
{
    if (isExe)
    {
        // The switch follows the closing quote directly, so any space between them must be part of
        // the switch constant.
        const DWORD code = RunProcess(QuoteArgument(path, Quoting::Always) + std::wstring(exeSwitch), inheritHandles);
        if (code != 0)
            throw InstallError(ReceivedExitCodeText(code));
        return;
    }
    // OLE for the thread while a DLL server runs its registration.
    const Ravix::ComScope ole(Ravix::ComScope::Ole);
    // The OLE scope ends when the function returns, so it has to be declared before this call and
    // in the same block.
    CallDllServerEntry(path, dllExport);
}
