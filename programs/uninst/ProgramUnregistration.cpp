/*
 * Unregisters a program by running it with its own unregister switch, or by calling a DLL's entry
 * point, and turns a non-zero exit code into an InstallError. RunAndWait builds the command line
 * and hands the exit code back unjudged.
 */
#include "programs/uninst/ProgramUnregistration.h"

#include <windows.h>

#include <cstdio>
#include <memory>
#include <type_traits>

#include "foundation/WException.h"
#include "foundation/WindowsErrorText.h"
#include "winsys/CommandLineArgument.h"
#include "winsys/DllServer.h"
#include "winsys/Path.h"
#include "winsys/ReceivedExitCodeText.h"
#include "winsys/RunProcess.h"
#include "core/ProgramSwitches.h"

using namespace ProgramUnregistrationText;

namespace {

void RunSwitch(const std::wstring& path, std::wstring_view unregisterSwitch)
{
    const DWORD code = RunAndWait(path, unregisterSwitch);
    if (code != 0)
        throw InstallError(ReceivedExitCodeText(code));
}

} // namespace

unsigned long RunAndWait(const std::wstring& path, std::wstring_view arguments)
{
    // The arguments follow the closing quote directly, so they must bring their own leading space.
    return RunProcess(QuoteArgument(path, Quoting::Always) + std::wstring(arguments), false);
}

void UnregisterService(const std::wstring& path)
{
    RunSwitch(path, ServiceSwitch::Unregister);
}

void UnregisterServer(const std::wstring& path)
{
    if (IsExecutablePath(path))
    {
        RunSwitch(path, ServerSwitch::Unregister);
        return;
    }
    CallDllServerEntry(path, "DllUnregisterServer");
}
