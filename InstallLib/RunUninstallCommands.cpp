#include "InstallLib/RunUninstallCommands.h"

#include "core/PackageFileNames.h"
#include "core/UninstallCommands.h"
#include "core/InstallerState.h"
#include "winsys/Path.h"

namespace {
constexpr std::wstring_view NoFeedback = L"0";
}

void RecordRunUninstallCommands(std::wstring_view serviceName)
{
    InstallerStateRecord& state = InstallerState();
    const std::wstring installDir = state.installDir;
    AppendUninstallCommand(UninstallCommand::Feedback, NoFeedback);
    AppendUninstallCommand(UninstallCommand::WorkDir, installDir);
    AppendUninstallCommand(UninstallCommand::StopSvc, serviceName);
    for (std::wstring_view program : {PackageFileName::ControlPanel, PackageFileName::ConfigurationTool,
                                      PackageFileName::ConfigurationManipulator, PackageFileName::Status})
        AppendUninstallCommand(UninstallCommand::KillProc, JoinPath(installDir, program));
    AppendUninstallCommand(UninstallCommand::ExecUninst, JoinPath(installDir, PackageFileName::ControlPanel));
    AppendUninstallCommand(UninstallCommand::DelPelvarhDir, JoinPath(installDir, PackageFileName::Marker));
    state.uninstallerPath = JoinPath(installDir, PackageFileName::Uninstaller);
}
