/*
 * Filters an uninstall journal down to the entries that concern one site, without carrying any of
 * them out. OwnedJournalCommands runs each list through a test built from SiteBelongings; an entry
 * that passes is copied to the result, another becomes a line in refused. The path tests resolve a
 * path to its full form, compare it without regard to letter case and then look on the disk for
 * links, so the answer holds for the state of the disk at the time of the call.
 */
#include "programs/uninst/JournalOwnership.h"

#include <windows.h>
#include <shlobj.h>

#include <cwchar>

#include "winsys/Path.h"
#include "winsys/SystemDlls.h"
#include "core/PackageFileNames.h"
#include "core/UninstallCommands.h"

using namespace JournalOwnershipText;

namespace {

bool SameText(std::wstring_view a, std::wstring_view b)
{
    return a.size() == b.size() && _wcsnicmp(a.data(), b.data(), a.size()) == 0;
}

// Gives an empty string when the path cannot be resolved or does not fit in the buffer; the
// callers take that as not belonging to the site.
std::wstring FullPath(const std::wstring& path)
{
    wchar_t buffer[MAX_PATH * 2];
    const DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH * 2, buffer, nullptr);
    if (length == 0 || length >= MAX_PATH * 2)
        return {};
    std::wstring full(buffer, length);
    // Without trailing backslashes "C:\Site\" and "C:\Site" compare equal. The limit of three
    // characters spares "C:\", since a bare "C:" means the current folder of that drive.
    while (full.size() > 3 && full.back() == L'\\')
        full.pop_back();
    return full;
}

bool IsLink(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A path whose attributes cannot be read counts as no link, so an entry for a file that is
    // already gone can still belong to the site.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The last component of a path.
std::wstring_view LastName(std::wstring_view path)
{
    const size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring_view::npos ? path : path.substr(slash + 1);
}

std::wstring_view Parent(std::wstring_view path)
{
    const size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring_view::npos ? std::wstring_view() : path.substr(0, slash);
}

// The common Administrative Tools folder, where the site's control panel has a shortcut too; empty when the
// shell has none.
std::wstring CommonAdminToolsFolder()
{
    using GetPath = BOOL(WINAPI*)(HWND, LPWSTR, int, BOOL);
    const Ravix::Shell32Dll shell32;
    const auto getPath = shell32.GetFunctionOrNull<GetPath>("SHGetSpecialFolderPathW");
    wchar_t path[MAX_PATH + 1] = {};
    // FALSE keeps the shell from creating the folder when it does not exist.
    if (!getPath || !getPath(nullptr, path, CSIDL_COMMON_ADMINTOOLS, FALSE))
        return {};
    return FullPath(path);
}

// The product's shortcuts of the site (SiteShortcuts) in a folder named as the site, and that folder itself;
// the control panel's shortcut in the common Administrative Tools folder.
bool IsSiteShortcutOrMenu(const std::wstring& path, const SiteBelongings& site, bool folder)
{
    const std::wstring full = FullPath(path);
    if (full.empty() || IsLink(full))
        return false;
    if (folder)
        return SameText(LastName(full), site.siteName);
    const std::wstring_view name = LastName(full);
    const std::wstring controlPanelLink = site.siteName + L" Control Panel.lnk";
    const std::wstring adminTools = CommonAdminToolsFolder();
    if (!adminTools.empty() && SameText(Parent(full), adminTools) && SameText(name, controlPanelLink))
        return true;
    // For a site "Alpha" this accepts "Uninstall Alpha.lnk" and "Alpha Control Panel.lnk" directly
    // in a folder "Alpha", provided that folder is not itself a link.
    return SameText(LastName(Parent(full)), site.siteName) && !IsLink(std::wstring(Parent(full))) &&
           (SameText(name, controlPanelLink) || SameText(name, L"Uninstall " + site.siteName + L".lnk"));
}

} // namespace

// Tries the site's folders in turn and accepts the path at the first one that contains it without
// a link in between. The folder itself counts as lying inside.
bool LiesInSiteFolder(const std::wstring& path, const SiteBelongings& site)
{
    const std::wstring full = FullPath(path);
    if (full.empty())
        return false;
    for (const std::wstring& folder : site.folders)
    {
        const std::wstring base = FullPath(folder);
        if (base.empty() || full.size() < base.size() ||
            !SameText(std::wstring_view(full).substr(0, base.size()), base))
            continue;
        // The match must end where a path component ends: with the folder "C:\Site", "C:\Site\a"
        // goes on while "C:\Site2\a" is rejected.
        if (full.size() > base.size() && full[base.size()] != L'\\')
            continue;
        // Every existing component below the folder, the path itself included, is a real folder or file.
        bool linked = false;
        // Shortens the path by one component a turn: for "C:\Site\a\b" it tests that path, then
        // "C:\Site\a", and stops at "C:\Site", which is not tested itself.
        for (size_t at = full.size(); at > base.size() && !linked; at = full.find_last_of(L'\\', at - 1))
            linked = IsLink(full.substr(0, at));
        if (!linked)
            return true;
    }
    return false;
}

// Builds a new list and leaves the journal as it is. Accepted entries keep their order within each
// list, and refused is appended to, so lines already in it stay.
UninstallCommandList OwnedJournalCommands(const UninstallCommandList& journal, const SiteBelongings& site,
                                          std::vector<std::wstring>& refused)
{
    namespace C = UninstallCommand;
    UninstallCommandList owned;
    // These two are carried over without a test, as neither is compared with the site here.
    owned.feedback = journal.feedback;
    owned.removeTnLsa = journal.removeTnLsa;
    auto refuse = [&](const UninstallCommandForm& form, const std::wstring& value) {
        std::wstring command(form.opening);
        // Drops the blanks and quotes before the command, so that the message shows the command
        // itself right after its opening words.
        while (!command.empty() && (command.front() == L' ' || command.front() == L'"'))
            command.erase(0, 1);
        refused.push_back(std::wstring(NotUndoing) + command + value + std::wstring(NotTheSites) + site.siteName +
                          std::wstring(Close));
    };
    // The test belongs is called once for each value, and its answer alone decides between the
    // kept list and a refusal.
    auto keepIf = [&](const UninstallCommandForm& form, const std::vector<std::wstring>& from,
                      std::vector<std::wstring>& to, auto belongs) {
        for (const std::wstring& value : from)
        {
            if (belongs(value))
                to.push_back(value);
            else
                refuse(form, value);
        }
    };
    const auto inFolder = [&](const std::wstring& path) { return LiesInSiteFolder(path, site); };

    // An empty working folder means the journal names none, which is not worth a refusal line.
    if (!journal.workDir.empty())
    {
        if (inFolder(journal.workDir))
            owned.workDir = journal.workDir;
        else
            refuse(C::WorkDir, journal.workDir);
    }
    keepIf(C::StopSvc, journal.servicesToStop, owned.servicesToStop,
           [&](const std::wstring& name) { return SameText(name, site.serviceName); });
    keepIf(C::KillProc, journal.processesToEnd, owned.processesToEnd, inFolder);
    keepIf(C::ExecUninst, journal.uninstallPrograms, owned.uninstallPrograms, inFolder);
    keepIf(C::DelPelvarhDir, journal.markerFiles, owned.markerFiles, inFolder);
    // A folder passes in either of two ways, because the program-menu folder lies outside the
    // site's folders.
    keepIf(C::DelDir, journal.directories, owned.directories,
           [&](const std::wstring& path) { return inFolder(path) || IsSiteShortcutOrMenu(path, site, true); });
    keepIf(C::DelFile, journal.files, owned.files,
           [&](const std::wstring& path) { return inFolder(path) || IsSiteShortcutOrMenu(path, site, false); });
    // The value holds two paths around a separator. Both must lie in the site's folders, so that a
    // restore neither reads from nor writes to a place outside; a value without the separator is
    // refused.
    keepIf(C::RestoreFile, journal.filesToRestore, owned.filesToRestore, [&](const std::wstring& value) {
        const size_t separator = value.find(UninstallCommand::RestoreFileSeparator);
        return separator != std::wstring::npos && inFolder(value.substr(0, separator)) &&
               inFolder(value.substr(separator + 1));
    });
    // The site's own server program, and its own configuration tool as its COM server.
    keepIf(C::UnregSvc, journal.serviceExecutables, owned.serviceExecutables, [&](const std::wstring& path) {
        // Lying in the folder is not enough here: the file must also bear the name of the server
        // program.
        return inFolder(path) && SameText(LastName(path), PackageFileName::Server);
    });
    keepIf(C::UnregSvr, journal.serverFiles, owned.serverFiles, [&](const std::wstring& path) {
        return inFolder(path) && SameText(LastName(path), PackageFileName::ConfigurationManipulator);
    });
    // The whole key must match, so a parent key, a subkey or the uninstall key of another site is
    // refused.
    keepIf(C::DelRegKey, journal.registryKeys, owned.registryKeys,
           [&](const std::wstring& key) { return SameText(key, site.uninstallKey); });
    return owned;
}
