/*
 * Resets the two shared state records, cuts a command line, reads the installer's options and then
 * the product's, and finally rejects whatever neither reader used. SilentExit and CmdLine::Err
 * become an OptionsOutcome, whose default kind, Accepted, stands if neither is thrown. The values
 * read stay in the state records, where tests look at them after the call.
 */
#include "OptionsOutcome.h"
#include "core/InstallerState.h"
#include "core/SilentExit.h"
#include "installer/CmdLine.h"
#include "installer/Options.h"

void ResetInstallerStates()
{
    InstallerStateRecord& state = InstallerState();
    state.interactive = true;
    state.force = false;
    state.abortOnWarningMask = 0;
    state.noRollback = false;
    state.acceptEULA = false;
    state.installDir.clear();
    state.renameExistingDir.clear();
    state.uninstallCommands.clear();
    state.uninstallerPath.clear();
    state.warnings = 0;
    TssInstallerStateRecord& tss = TssInstallerState();
    tss.keypairsFile.clear();
    tss.settingsFile.clear();
    tss.siteTypeSettingsFile.clear();
    tss.startService = false;
    tss.startControlPanel = false;
    tss.controlPanelWasRunning = false;
}

OptionsOutcome ProcessOptions(const std::wstring& commandLine)
{
    ResetInstallerStates();
    OptionsOutcome outcome;
    try
    {
        CmdLine cmdLine(commandLine, CmdLine::InstallerFlags);
        ReadInstallerOptions(cmdLine);
        ReadProductOptions(cmdLine);
        // Has to follow both readers, because their lookups are what marks options as used.
        cmdLine.CheckAllUsed();
    }
    catch (const SilentExit& e)
    {
        outcome.kind = OptionsOutcome::SilentExitCode;
        outcome.exitCode = e.exitCode;
    }
    catch (const CmdLine::Err& e)
    {
        outcome.kind = OptionsOutcome::UsageError;
        outcome.message = e.Description();
    }
    return outcome;
}
