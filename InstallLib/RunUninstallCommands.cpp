/*
 * Records the uninstall commands that belong to the run itself, passing each through one helper to
 * both the uninstall command list and the journal, then stores the uninstaller's path in the
 * shared installer state. InstallerState().installDir has to be set beforehand, because the
 * folder, program and marker arguments are built from it.
 */
#include "InstallLib/RunUninstallCommands.h"
#include "core/ExitCodes.h"
#include "core/RunJournal.h"

#include "winsys/Path.h"
#include "core/InstallerState.h"
#include "core/PackageFileNames.h"
#include "core/UninstallCommands.h"

namespace {
constexpr std::wstring_view NoFeedback = L"0";

// These commands undo nothing of their own; journalled too, they stop the site's programs before an
// interrupted run's files are removed, and name its folder.
void AppendAndJournal(RunJournal& journal, const UninstallCommandForm& form, std::wstring_view value)
{
    // If the append raises, the command is not journalled; if Record raises, the command is
    // already in the list.
    AppendUninstallCommand(form, value);
    journal.Record(ExitCode::RegistryKeyFailed, form, value);
}
} // namespace

void RecordRunUninstallCommands(RunJournal& journal, std::wstring_view serviceName)
{
    InstallerStateRecord& state = InstallerState();
    const std::wstring installDir = state.installDir;
    AppendAndJournal(journal, UninstallCommand::Feedback, NoFeedback);
    AppendAndJournal(journal, UninstallCommand::WorkDir, installDir);
    AppendAndJournal(journal, UninstallCommand::StopSvc, serviceName);
    for (std::wstring_view program : {PackageFileName::ControlPanel, PackageFileName::ConfigurationTool,
                                      PackageFileName::ConfigurationManipulator, PackageFileName::Status})
        AppendAndJournal(journal, UninstallCommand::KillProc, JoinPath(installDir, program));
    AppendAndJournal(journal, UninstallCommand::ExecUninst, JoinPath(installDir, PackageFileName::ControlPanel));
    AppendAndJournal(journal, UninstallCommand::DelPelvarhDir, JoinPath(installDir, PackageFileName::Marker));
    // Set last, so an exception from any command above leaves uninstallerPath as it was.
    state.uninstallerPath = JoinPath(installDir, PackageFileName::Uninstaller);
}
