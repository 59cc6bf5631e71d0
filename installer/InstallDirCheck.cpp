/*
 * Turns a refusal by CheckSiteFolder into a usage error, so callers receive only accepted folders.
 */
#include "installer/InstallDirCheck.h"

#include "installer/CmdLine.h"

std::wstring CheckedInstallDir(std::wstring_view given)
{
    CheckedFolder checked = CheckSiteFolder(given, Entrance::CommandLine);
    if (checked.refusal)
        throw CmdLine::Err(checked.refusal->text);
    return std::move(checked.folder);
}
