/*
 * Appends to one shared string, so commands keep their call order: DelFile with C:\a.txt adds
 * "-delFile=C:\a.txt".
 */
#include "core/UninstallCommands.h"

#include "core/InstallerState.h"

void AppendUninstallCommand(const UninstallCommandForm& form, std::wstring_view value)
{
    std::wstring& commands = InstallerState().uninstallCommands;
    commands.append(form.opening);
    commands.append(value);
    commands.append(form.closing);
}
