/*
 * Picks one action from the first switch and turns its outcome into the exit code. The
 * registration and embedding switches must stand alone, while install takes further options.
 * Arguments that match no action print the usage text. A WException from registration or
 * installation is printed here; one from RunComServer passes to the caller.
 */
#include "programs/TssCfgManip/CfgManipProgram.h"

#include <string>

#include "foundation/Console.h"
#include "foundation/WException.h"
#include "core/ProgramSwitches.h"
#include "core/SiteNames.h"
#include "programs/common/OwnExecutable.h"
#include "programs/common/ProgramSwitch.h"
#include "programs/TssCfgManip/ComRegistration.h"
#include "programs/TssCfgManip/ComServer.h"
#include "programs/TssCfgManip/InstallCommand.h"
#include "programs/TssCfgManip/TssCfgExitCodes.h"

using namespace CfgManipProgramText;

namespace {

constexpr DWORD ComFailure = 1;
// The switch COM starts a local server with.
constexpr std::wstring_view EmbeddingSwitch = L"Embedding";

DWORD UsageError()
{
    PrintLine(Usage);
    return TssCfgExitCode::UsageError;
}

DWORD RunComSwitch(bool registering)
{
    try
    {
        if (registering)
        {
            RegisterComServer(OwnExecutablePath());
            PrintLine(Registered);
        }
        else
        {
            UnregisterComServer(OwnExecutablePath());
            PrintLine(Unregistered);
        }
        return 0;
    }
    catch (const WException& failure)
    {
        PrintLine(std::wstring(Error) + std::wstring(failure.Description()));
        return ComFailure;
    }
}

DWORD RunInstall(int argc, const wchar_t* const* argv)
{
    InstallOptions options;
    // Options start at index 2, after the program and the install switch. They are all parsed
    // before the command runs, so one bad option keeps it from starting.
    for (int i = 2; i < argc; ++i)
    {
        const std::optional<ProgramSwitch> s = ParseSwitch(argv[i]);
        if (!s || !SetInstallOption(options, s->name, s->value))
            return UsageError();
    }
    try
    {
        return RunInstallCommand(options, OwnFolder(), ServiceNameForSite(OwnSiteName()));
    }
    catch (const WException& failure)
    {
        PrintLine(std::wstring(Error) + std::wstring(failure.Description()));
        // Failures to find the folder or the site name end with this code too, since they are
        // raised inside the same try block.
        return TssCfgExitCode::ConfigurationNotSaved;
    }
}

} // namespace

DWORD RunCfgManipProgram(int argc, const wchar_t* const* argv)
{
    const std::optional<ProgramSwitch> first = argc > 1 ? ParseSwitch(argv[1]) : std::nullopt;
    // A missing first argument, one that ParseSwitch rejects and one with a value, such as
    // -install=x, all end here.
    if (!first || first->value)
        return UsageError();
    if (argc == 2 && SwitchIs(*first, SwitchName(ServerSwitch::Register)))
        return RunComSwitch(true);
    if (argc == 2 && SwitchIs(*first, SwitchName(ServerSwitch::Unregister)))
        return RunComSwitch(false);
    if (argc == 2 && SwitchIs(*first, EmbeddingSwitch))
        return RunComServer();
    // The argument count is left open here, because RunInstall judges what follows.
    if (SwitchIs(*first, L"install"))
        return RunInstall(argc, argv);
    return UsageError();
}
