/*
 * Undoes the creation of a folder and a registry key when the run is rolled back. The constructor
 * records which of the two exist, so it must run before anything creates them; the destructor goes
 * by that record and removes only what was missing then. Folder removal carries on past failures
 * and collects what is left for deletion at restart, whereas key removal stops at the first error.
 * Both swallow exceptions, because they run inside a destructor.
 */
#include "InstallLib/SiteConfigurationRollback.h"
#include "InstallLib/RemoveCreatedFile.h"

#include <windows.h>

#include <vector>

#include "foundation/CallNames.h"
#include "foundation/Console.h"
#include "foundation/WException.h"
#include "winsys/DeleteOnReboot.h"
#include "winsys/FolderEntries.h"
#include "winsys/LinkRemoval.h"
#include "winsys/Path.h"
#include "winsys/UniqueHandle.h"
#include "core/SiteConfigNames.h"
#include "core/SiteKey.h"

namespace {
using namespace SiteConfigurationRollbackText;

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Whether the key exists; a key that cannot be opened for another reason counts as existing, so it is kept.
bool KeyExists(const std::wstring& path)
{
    Ravix::UniqueHKey key;
    const LONG result = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, key.put());
    return result != ERROR_FILE_NOT_FOUND;
}

// Collects failures across the whole recursion. Only the first error is reported, since later ones
// can be mere consequences: a file that stays also makes the removal of its folder fail.
struct TreeRemoval
{
    DWORD firstError = ERROR_SUCCESS;
    std::wstring failedCall;
    std::vector<std::wstring> left; // what could not be removed, contents before their folder
    void Failed(const wchar_t* call, const std::wstring& path)
    {
        if (firstError == ERROR_SUCCESS)
        {
            // Must still be the failing call's error, so Failed has to be called directly after
            // that call.
            firstError = GetLastError();
            failedCall = call;
        }
        left.push_back(path);
    }
};

// Removes the folder and everything below it; links to folders are removed, not followed.
void RemoveTree(const std::wstring& folder, TreeRemoval& removal)
{
    Ravix::FolderEntries entries(folder);
    for (Ravix::FolderEntry entry; entries.Next(entry);)
    {
        // Links are tested first, because a link to a folder is itself a folder to Windows, and
        // recursing into it would delete files outside this tree.
        if (entry.IsLink())
            RemoveLinkOrNameIt(entry.path, entry.attributes);
        else if (entry.IsFolder())
            RemoveTree(entry.path, removal);
        else if (!DeleteFileW(entry.path.c_str()))
            removal.Failed(DeleteFileCall, entry.path);
    }
    if (!RemoveDirectoryW(folder.c_str()))
        removal.Failed(RemoveDirectoryCall, folder);
}

// Deletes the key with its subkeys; returns the first failure's code.
LONG DeleteKeyTree(const std::wstring& path)
{
    {
        // The inner block closes this handle before the key itself is deleted below.
        Ravix::UniqueHKey key;
        LONG result = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, key.put());
        if (result != ERROR_SUCCESS)
            return result;
        // All names are gathered before anything is deleted: deleting during the enumeration would
        // shift the indexes and skip subkeys.
        std::vector<std::wstring> subkeys;
        for (DWORD index = 0;; ++index)
        {
            // Key names have at most 255 characters, so one always fits with its terminating null.
            wchar_t name[256];
            DWORD length = static_cast<DWORD>(std::size(name));
            result = RegEnumKeyExW(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
            if (result == ERROR_NO_MORE_ITEMS)
                break;
            if (result != ERROR_SUCCESS)
                return result;
            subkeys.emplace_back(name, length);
        }
        for (const std::wstring& subkey : subkeys)
            if ((result = DeleteKeyTree(JoinPath(path, subkey))) != ERROR_SUCCESS)
                return result;
    }
    // RegDeleteKeyW refuses a key that still has subkeys, which is why the recursion comes first.
    return RegDeleteKeyW(HKEY_LOCAL_MACHINE, path.c_str());
}
} // namespace

SiteConfigurationRollback::SiteConfigurationRollback(std::wstring_view installDir, std::wstring_view serviceName)
    : configFolder(JoinPath(installDir, SiteConfigName::Folder)),
      siteKeyPath(JoinPath(ProductRegistryKey, serviceName)), configFolderExisted(Exists(configFolder)),
      siteKeyExisted(KeyExists(siteKeyPath))
{}

SiteConfigurationRollback::~SiteConfigurationRollback()
{
    // There is something to undo when at least one of the two was missing at construction.
    if (!RollbackDue(!configFolderExisted || !siteKeyExisted))
        return;
    if (!configFolderExisted)
        RemoveConfigFolder();
    if (!siteKeyExisted)
        RemoveSiteKey();
}

void SiteConfigurationRollback::RemoveConfigFolder() const
{
    try
    {
        if (!Exists(configFolder))
            return;
        PrintLine(std::wstring(RollbackRemovingFolder) + configFolder + L"'");
        // A link made in its place is removed itself, never emptied.
        const DWORD attributes = GetFileAttributesW(configFolder.c_str());
        if (IsLinkAttributes(attributes))
        {
            RemoveLinkOrNameIt(configFolder, attributes);
            return;
        }
        TreeRemoval removal;
        RemoveTree(configFolder, removal);
        if (removal.left.empty())
            return;
        const SystemError error(removal.failedCall, removal.firstError);
        PrintLine(RollbackFolderFailed);
        PrintLine(error.Description());
        PrintLine(RollbackScheduling);
        // Scheduled in the order collected, so contents go before their folder; a folder can only
        // be deleted once it is empty.
        for (const std::wstring& path : removal.left)
            ScheduleRollbackDeletion(path);
    }
    catch (...)
    {
        // A rollback reports what it can and goes on.
    }
}

void SiteConfigurationRollback::RemoveSiteKey() const
{
    try
    {
        if (!KeyExists(siteKeyPath))
            return;
        PrintLine(std::wstring(RollbackRemovingKey) + L"HKLM\\" + siteKeyPath + L"'");
        const LONG result = DeleteKeyTree(siteKeyPath);
        if (result == ERROR_SUCCESS)
            return;
        const SystemError error(RegDeleteKeyCall, static_cast<DWORD>(result));
        PrintLine(RollbackKeyFailed);
        PrintLine(error.Description());
    }
    catch (...)
    {
        // A rollback reports what it can and goes on.
    }
}
