/*
 * Removes a site's configuration files through the caller's PathRemoval and registry keys below
 * HKEY_LOCAL_MACHINE, and builds the path of the site's key, which DeleteMachineKey can take as it
 * is.
 */
#include "programs/uninst/SiteConfigRemoval.h"

#include <windows.h>

#include <shlwapi.h>

#include "foundation/Console.h"
#include "foundation/WindowsErrorText.h"
#include "winsys/Path.h"
#include "core/SiteConfigNames.h"
#include "core/SiteKey.h"

using namespace SiteConfigRemovalText;

void RemoveSiteConfigFiles(const std::wstring& installDir, PathRemoval& removal)
{
    const std::wstring folder = JoinPath(installDir, SiteConfigName::Folder);
    for (std::wstring_view file : SiteConfigName::Files)
        removal.RemoveFile(JoinPath(folder, file));
    // Comes after the files, since the folder goes only when it is empty.
    removal.RemoveFolder(folder);
}

bool DeleteMachineKey(const std::wstring& subKey)
{
    PrintLine(std::wstring(DeletingKey) + subKey + std::wstring(Close));
    const LSTATUS status = SHDeleteKeyW(HKEY_LOCAL_MACHINE, subKey.c_str());
    // A missing key is a success, so a repeated uninstallation does not fail here.
    if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND)
        return true;
    PrintLine(std::wstring(DeletingKeyFailed) + WindowsErrorText(static_cast<DWORD>(status)));
    return false;
}

std::wstring SiteKeyPath(const std::wstring& serviceName)
{
    return JoinPath(ProductRegistryKey, serviceName);
}
