/*
 * Finds folders whose whole content this run accounts for, and records those folders for removal
 * as well. An entry is judged by searching the run's uninstall command text for the command that
 * would remove it, so both sides are compared in lower case and without trailing backslashes. Each
 * accepted folder adds its own command to that text, so a leftover subfolder must be listed before
 * its parent for the parent to pass.
 */
#include "InstallLib/ProductLeftover.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>

#include "winsys/FolderEntries.h"
#include "winsys/Path.h"
#include "core/ExitCodes.h"
#include "core/InstallerState.h"
#include "core/PackageFileNames.h"
#include "core/RunJournal.h"
#include "core/SiteConfigNames.h"
#include "core/UninstallCommands.h"
#include "InstallLib/OverwrittenFiles.h"

namespace {

std::wstring Folded(std::wstring text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return text;
}

std::wstring WithoutTrailingBackslashes(std::wstring path)
{
    // Three characters always stay, which keeps a drive root whole: "C:\" is unchanged, while
    // "C:\Site\" becomes "C:\Site".
    while (path.size() > 3 && path.back() == L'\\')
        path.pop_back();
    return path;
}

// Whether the run's command list holds the command for path (letter case aside).
bool Recorded(const UninstallCommandForm& form, const std::wstring& path)
{
    // The form's opening and closing text are part of the search, so it looks for the whole
    // command and not for the bare path.
    const std::wstring command =
        Folded(std::wstring(form.opening) + WithoutTrailingBackslashes(path) + std::wstring(form.closing));
    return Folded(InstallerState().uninstallCommands).find(command) != std::wstring::npos;
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Calls visit(name, isFolder) for every entry; stops and gives false when visit does.
template <class Visit> bool EveryEntry(const std::wstring& folder, Visit visit)
{
    Ravix::FolderEntries entries(folder);
    for (Ravix::FolderEntry entry; entries.Next(entry);)
        if (!visit(entry.name, entry.IsFolder()))
            return false;
    // Reaching the end of the loop is not enough: the enumerator must also report the listing
    // complete, or a folder read halfway could pass.
    return entries.Complete();
}

// An empty folder passes, and a subfolder fails the test whatever its name.
bool IsSiteConfigurationFolder(const std::wstring& folder)
{
    return EveryEntry(folder, [](const std::wstring& name, bool isFolder) {
        return !isFolder && std::any_of(std::begin(SiteConfigName::Files), std::end(SiteConfigName::Files),
                                        [&](std::wstring_view file) {
                                            return _wcsicmp(name.c_str(), std::wstring(file).c_str()) == 0;
                                        });
    });
}

bool HoldsOnlyThisRunsFiles(const std::wstring& folder)
{
    const bool hasMarker = Exists(JoinPath(folder, PackageFileName::Marker));
    return EveryEntry(folder, [&](const std::wstring& name, bool isFolder) {
        const std::wstring path = JoinPath(folder, name);
        // MoveAside adds no uninstall command for its copy, so a copy is recognised by the shared
        // list instead.
        if (!isFolder)
            return Recorded(UninstallCommand::DelFile, path) || OverwrittenFiles::IsAsideCopy(path);
        if (Recorded(UninstallCommand::DelDir, path))
            return true;
        return hasMarker && _wcsicmp(name.c_str(), std::wstring(SiteConfigName::Folder).c_str()) == 0 &&
               IsSiteConfigurationFolder(path);
    });
}

} // namespace

void RecordLeftoverFolders(RunJournal& journal, const std::vector<std::wstring>& folders)
{
    for (const std::wstring& folder : folders)
    {
        const std::wstring path = WithoutTrailingBackslashes(folder);
        if (!Exists(path) || Recorded(UninstallCommand::DelDir, path) || !HoldsOnlyThisRunsFiles(path))
            continue;
        journal.Record(ExitCode::TargetDirNotCreated, UninstallCommand::DelDir, path);
        AppendUninstallCommand(UninstallCommand::DelDir, path);
    }
}
