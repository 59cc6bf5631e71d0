#pragma once
// The run's own uninstall commands, recorded before any installation operation exists.
#include <string_view>

class RunJournal;

// Appends the feedback, working-directory, service, process, uninstall-program and marker-file commands
// for InstallerState().installDir and the site's service, each journalled too, and sets
// InstallerState().uninstallerPath.
void RecordRunUninstallCommands(RunJournal& journal, std::wstring_view serviceName);
