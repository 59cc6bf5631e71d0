#include "core/SiteDirectory.h"
#include <exception>
#include "core/SiteInfo.h"
#include "core/SiteNames.h"
#include "winsys/Path.h"
#include "winsys/RegRead.h"

namespace {
constexpr std::wstring_view CurrentVersionKeyPath = L"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
constexpr std::wstring_view ProgramFilesDirValue = L"ProgramFilesDir";
constexpr std::wstring_view FallbackProgramFilesDir = L"C:\\Program Files";

// The current-naming name of a named site (either prefix), or nothing.
bool CurrentNamedSiteName(std::wstring_view name, std::wstring& result)
{
    const DefaultSiteNamesRecord& names = DefaultSiteNames();
    for (const std::wstring* prefix : {&names.namePrefix, &names.formerNamePrefix})
    {
        if (SiteNameStartsWith(name, *prefix))
        {
            result = names.namePrefix + std::wstring(name.substr(prefix->size()));
            return true;
        }
    }
    return false;
}
} // namespace

std::wstring SiteNameFromDirectory(std::wstring_view directory)
{
    std::wstring name;
    if (CurrentNamedSiteName(SplitPath(directory).lastComponent, name))
        return name;
    return DefaultSiteNames().defaultName;
}

std::wstring NormaliseSiteName(std::wstring_view name)
{
    const DefaultSiteNamesRecord& names = DefaultSiteNames();
    if (SiteNamesEqual(name, names.defaultName) || SiteNamesEqual(name, names.formerDefaultName))
        return std::wstring(name);
    for (const std::wstring* prefix : {&names.formerNamePrefix, &names.namePrefix})
    {
        if (!SiteNameStartsWith(name, *prefix))
            continue;
        std::wstring id = NormaliseSiteId(name.substr(prefix->size()));
        if (!id.empty())
            return *prefix + id;
    }
    return names.defaultName;
}

std::wstring DefaultInstallDir(std::wstring_view siteName)
{
    std::wstring name;
    if (!CurrentNamedSiteName(siteName, name))
        name = DefaultSiteNames().defaultName;
    return JoinPath(ProgramFilesDir(), name);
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
