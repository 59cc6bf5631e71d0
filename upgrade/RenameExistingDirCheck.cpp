/*
 * Decides whether the directory in renameExistingDir may be moved to installDir, and returns the
 * message of the first rule that fails. Both paths are trimmed and made absolute, then checked for
 * a free target, a common drive and conflicts with known installations. Nothing is moved here.
 */
#include "upgrade/RenameExistingDirCheck.h"
#include <windows.h>
#include "foundation/DriveLetter.h"
#include "winsys/PathMakeAbs.h"
#include "core/InstallerState.h"
#include "core/SiteNames.h"

namespace {
std::wstring TrimmedPath(std::wstring_view path)
{
    constexpr std::wstring_view blanks = L"\t\n\r ";
    size_t first = path.find_first_not_of(blanks);
    // A path of blanks alone becomes empty, so such a renameExistingDir counts as not given.
    if (first == std::wstring_view::npos)
        return {};
    size_t last = path.find_last_not_of(blanks);
    return std::wstring(path.substr(first, last - first + 1));
}

// The absolute form of a path, or the path itself when it cannot be made absolute.
std::wstring AbsoluteOrSame(const std::wstring& path)
{
    std::wstring absolute;
    Ravix::CPathMakeAbs<0> makeAbs(path, absolute);
    return makeAbs.Failed() ? path : absolute;
}

bool PathExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}
} // namespace

std::wstring ValidateRenameExistingDir(const ExistingInstallations& installations)
{
    std::wstring existing = TrimmedPath(InstallerState().renameExistingDir);
    std::wstring target = TrimmedPath(InstallerState().installDir);
    if (existing.empty())
        return {};
    existing = AbsoluteOrSame(existing);
    target = AbsoluteOrSame(target);
    if (PathExists(target))
        return std::wstring(RenameTargetExistsText);
    if (target.empty() || existing.empty() || !IsAsciiLetter(target.front()) ||
        FoldAscii(target.front()) != FoldAscii(existing.front()))
        return std::wstring(RenameDifferentDriveText);

    const std::wstring existingSite = SiteNameFromDirectory(existing);
    const std::wstring targetSite = SiteNameFromDirectory(target);
    // An installation in the directory to be moved must keep its site name. One recorded at the
    // target refuses the move even though nothing exists there on the disk.
    for (const ExistingInstallation& installation : installations)
    {
        const std::wstring installDir = AbsoluteOrSame(installation.installDir);
        if (SiteNamesEqual(installDir, existing))
        {
            if (!SiteNamesEqual(existingSite, targetSite))
                return std::wstring(RenameDifferentSiteText);
        }
        else if (SiteNamesEqual(installDir, target))
        {
            return std::wstring(RenameTargetOccupiedText);
        }
    }
    return {};
}
