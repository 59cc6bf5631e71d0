/*
 * Decides whether a site can go into a folder by probing the file system without creating
 * anything. TargetFolderRefusal asks about the folder itself first; only when that does not exist
 * does it test the characters, the root and the nearest existing ancestor. The length limit comes
 * last and is derived from the longest file path and the control panel's command line.
 * CheckTargetFolder turns the resulting refusal into either an overridable error or the end of the
 * installation.
 */
#include "core/TargetFolderCheck.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "core/ControlPanelCommand.h"
#include "core/ExitCodes.h"
#include "core/FailurePolicy.h"
#include "core/PackageFileNames.h"
#include "core/SiteConfigNames.h"

namespace {
// The backslash is left out because the tested text may span several components; the colon can be
// listed because the root is cut off beforehand.
constexpr std::wstring_view NameForbiddenCharacters = L"<>:\"|?*";

// Sets the process's error mode for its scope so that a missing disk or an unreachable server is an error
// code, not a system message box.
class NoSystemErrorBoxes
{
public:
    NoSystemErrorBoxes() : previous_(SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX)) {}
    ~NoSystemErrorBoxes() { SetErrorMode(previous_); }
    // A copy would restore the error mode a second time, at the wrong moment.
    NoSystemErrorBoxes(const NoSystemErrorBoxes&) = delete;
    NoSystemErrorBoxes& operator=(const NoSystemErrorBoxes&) = delete;

private:
    UINT previous_;
};

// The longest path below a site's folder: the package's entries and the files the configuration tool writes.
size_t LongestPathBelowFolder()
{
    size_t longest = PackageFileName::LongestEntryName.size();
    // The added 1 is the backslash between the configuration folder and the file name.
    for (std::wstring_view file : SiteConfigName::Files)
        longest = std::max(longest, SiteConfigName::Folder.size() + 1 + file.size());
    return longest;
}

bool IsUncPath(std::wstring_view folder)
{
    return folder.substr(0, 2) == L"\\\\";
}

// "X:\" or "\\server\share\"; what follows it are the folder's own components.
std::wstring RootOf(std::wstring_view folder)
{
    if (!IsUncPath(folder))
        return std::wstring(folder.substr(0, 2)) + L"\\";
    // For \\srv\share\a the backslashes found are at 5 and 11, giving \\srv\share\. If either is
    // missing, npos carries through and the whole folder is taken as the root.
    const size_t serverEnd = folder.find(L'\\', 2);
    const size_t shareEnd = serverEnd == std::wstring_view::npos ? serverEnd : folder.find(L'\\', serverEnd + 1);
    return std::wstring(folder.substr(0, shareEnd)) + L"\\";
}

bool HasForbiddenNameCharacter(std::wstring_view components)
{
    return std::any_of(components.begin(), components.end(), [](wchar_t c) {
        return c < 0x20 || NameForbiddenCharacters.find(c) != std::wstring_view::npos;
    });
}

bool Exists(DWORD attributes)
{
    return attributes != INVALID_FILE_ATTRIBUTES;
}
bool IsDirectory(DWORD attributes)
{
    return Exists(attributes) && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

SiteRefusal Refusal(DWORD exitCode, std::wstring_view text, std::wstring_view detail)
{
    return SiteRefusal{exitCode, std::wstring(text).append(detail)};
}

// The nearest folder of the path that exists must be a folder, so that the rest can be created in it.
std::optional<SiteRefusal> AncestorRefusal(std::wstring_view folder, size_t rootLength)
{
    // Climbs one component at a time and stops at the first that exists. With C:\a\b\c and a root
    // length of 3 it asks about C:\a\b, then C:\a, and ends at the backslash at index 2. The full
    // path is not asked about, because the caller has already found it missing.
    std::wstring_view path = folder;
    while (path.size() > rootLength)
    {
        const size_t slash = path.rfind(L'\\');
        if (slash == std::wstring_view::npos || slash < rootLength)
            break;
        path = path.substr(0, slash);
        const DWORD attributes = GetFileAttributesW(std::wstring(path).c_str());
        if (Exists(attributes))
        {
            if (!IsDirectory(attributes))
                return Refusal(ExitCode::TargetDirNotCreated, TargetPathHasFileText, path);
            break;
        }
    }
    return std::nullopt;
}
} // namespace

size_t LongestTargetFolder()
{
    // Takes off the terminating null and the backslash after the folder: a longest path of 40
    // would leave 260 - 2 - 40 = 218. The arithmetic is unsigned, so names that outgrow either
    // limit would wrap to a huge length instead of going negative.
    const size_t forPrograms = MAX_PATH - 1 - 1 - LongestPathBelowFolder();
    const size_t forControlPanel = ControlPanelCommandCapacity - 1 - 2 - 1 - PackageFileName::ControlPanel.size() -
                                   ControlPanelStartMinimizedArgument.size();
    return std::min(forPrograms, forControlPanel);
}

std::optional<SiteRefusal> TargetFolderLengthRefusal(std::wstring_view folder)
{
    if (folder.size() <= LongestTargetFolder())
        return std::nullopt;
    return Refusal(ExitCode::ServiceRegistrationFailed,
                   std::wstring(TargetTooLongStart) + std::to_wstring(LongestTargetFolder()) +
                       std::wstring(TargetTooLongEnd),
                   folder);
}

std::optional<SiteRefusal> TargetFolderRefusal(std::wstring_view folder)
{
    // Must stand before the first probe, and lasts through the ancestor walk.
    const NoSystemErrorBoxes noBoxes;
    // Any failed query counts as not existing, whatever its cause; the checks below then look for
    // a reason.
    const DWORD attributes = GetFileAttributesW(std::wstring(folder).c_str());
    if (Exists(attributes) && !IsDirectory(attributes))
        return Refusal(ExitCode::TargetDirIsFile, TargetIsFileText, folder);
    if (!Exists(attributes))
    {
        const std::wstring root = RootOf(folder);
        // The root is skipped since its own colon would be refused. For a bare \\srv\share the
        // root is one character longer than the folder, and without the min substr would throw.
        if (HasForbiddenNameCharacter(folder.substr(std::min(root.size(), folder.size()))))
            return Refusal(ExitCode::TargetDirNotCreated, TargetBadNameText, folder);
        if (!IsDirectory(GetFileAttributesW(root.c_str())))
            return Refusal(ExitCode::TargetDirNotCreated, IsUncPath(folder) ? TargetNoShareText : TargetNoDriveText,
                           root);
        if (std::optional<SiteRefusal> refusal = AncestorRefusal(folder, root.size()))
            return refusal;
    }
    // Comes last because it alone can be overridden; reported earlier, it would hide a refusal
    // that must end the run.
    return TargetFolderLengthRefusal(folder);
}

void CheckTargetFolder(std::wstring_view folder)
{
    const std::optional<SiteRefusal> refusal = TargetFolderRefusal(folder);
    if (!refusal)
        return;
    // The exit code alone selects the policy, so a new check that returns this code becomes
    // overridable too.
    if (refusal->exitCode == ExitCode::ServiceRegistrationFailed)
        HandleOverridableError(refusal->exitCode, TargetCheckCaption, refusal->text, refusal->text,
                               ContinueAnywayQuestion, false);
    else
        FailInstallation(refusal->exitCode, TargetCheckCaption, refusal->text, refusal->text);
}
