/*
 * Appends one command, the value between a form's opening and closing text, to the installer
 * state's uninstallCommands.
 */
#include "InstallLib/UninstallCommands.h"

#include "installer/InstallerState.h"

void AppendUninstallCommand(const UninstallCommandForm& form, std::wstring_view value)
{
    std::wstring& commands = InstallerState().uninstallCommands;
    commands.append(form.opening);
    commands.append(value);
    commands.append(form.closing);
}
