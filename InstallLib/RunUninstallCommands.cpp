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
void AppendAndJournal(const UninstallCommandForm& form, std::wstring_view value)
{
    AppendUninstallCommand(form, value);
    RunJournal::Record(ExitCode::RegistryKeyFailed, form, value);
}
} // namespace

void RecordRunUninstallCommands(std::wstring_view serviceName)
{
    InstallerStateRecord& state = InstallerState();
    const std::wstring installDir = state.installDir;
    AppendAndJournal(UninstallCommand::Feedback, NoFeedback);
    AppendAndJournal(UninstallCommand::WorkDir, installDir);
    AppendAndJournal(UninstallCommand::StopSvc, serviceName);
    for (std::wstring_view program : {PackageFileName::ControlPanel, PackageFileName::ConfigurationTool,
                                      PackageFileName::ConfigurationManipulator, PackageFileName::Status})
        AppendAndJournal(UninstallCommand::KillProc, JoinPath(installDir, program));
    AppendAndJournal(UninstallCommand::ExecUninst, JoinPath(installDir, PackageFileName::ControlPanel));
    AppendAndJournal(UninstallCommand::DelPelvarhDir, JoinPath(installDir, PackageFileName::Marker));
    state.uninstallerPath = JoinPath(installDir, PackageFileName::Uninstaller);
}
