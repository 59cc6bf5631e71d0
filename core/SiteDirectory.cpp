/*
 * Builds the folder proposed for a site from the Program Files path in the registry and the site's
 * name in the current naming, with a fixed path standing in when the registry read throws.
 */
#include "core/SiteDirectory.h"
#include <exception>
#include "winsys/Path.h"
#include "winsys/RegRead.h"
#include "core/SiteNames.h"

namespace {
constexpr std::wstring_view CurrentVersionKeyPath = L"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
constexpr std::wstring_view ProgramFilesDirValue = L"ProgramFilesDir";
constexpr std::wstring_view FallbackProgramFilesDir = L"C:\\Program Files";
} // namespace

std::wstring DefaultInstallDir(std::wstring_view siteName)
{
    // SiteNameFromDirectory turns "Halvern-X" into "Tandrel SSH Server - X", and a name with
    // neither prefix into the default name.
    return JoinPath(ProgramFilesDir(), SiteNameFromDirectory(siteName));
}

std::wstring ProgramFilesDir()
{
    try
    {
        std::wstring dir;
        Ravix::CRegRead<1, 1> read(std::wstring(CurrentVersionKeyPath), std::wstring(ProgramFilesDirValue), dir);
        return dir;
    }
    catch (const std::exception&)
    {
        return std::wstring(FallbackProgramFilesDir);
    }
}
