#pragma once
// The run's own uninstall commands, recorded before any installation operation exists.
#include <string_view>

// Appends the feedback, working-directory, service, process, uninstall-program and marker-file commands
// for InstallerState().installDir and the site's service, and sets InstallerState().uninstallerPath.
void RecordRunUninstallCommands(std::wstring_view serviceName);
