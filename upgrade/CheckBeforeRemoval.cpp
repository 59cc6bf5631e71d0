/*
 * Runs the checks that can stop an upgrade early, in order: target folder, move, free space.
 * CheckBeforeRemoval returns at once unless the registered installation has both an uninstall
 * command and its parameters; otherwise the helpers read the folders from InstallerState and end
 * the run through FailInstallation at the first problem. CheckMove and CheckFreeSpace only query
 * the disk and change nothing on it. VolumeOf serves them both.
 */
#include "upgrade/CheckBeforeRemoval.h"

#include <optional>
#include <vector>

#include "foundation/CallNames.h"
#include "foundation/WException.h"
#include "winsys/Path.h"
#include "core/ExistingInstallation.h"
#include "core/ExitCodes.h"
#include "core/FailurePolicy.h"
#include "core/InstallerState.h"
#include "core/TargetFolderCheck.h"
#include "core/UninstallCommands.h"
#include "InstallLib/InstalledFile.h"
#include "InstallLib/WriteFilesFromLzmaStream.h"
#include "upgrade/MoveExistingInstallationDir.h"
#include "upgrade/RenameExistingDirCheck.h"
#include "upgrade/RenamePrompt.h"

using namespace CheckBeforeRemovalText;

namespace {

bool EqualIgnoringCase(const std::wstring& a, const std::wstring& b)
{
    return a.size() == b.size() && _wcsicmp(a.c_str(), b.c_str()) == 0;
}

bool IsFolder(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::wstring ParentOf(const std::wstring& path)
{
    return SplitPath(path).parent;
}

// No move has been tried at this point, so the caller supplies the Windows error whose description
// completes the message.
[[noreturn]] void FailMove(DWORD error)
{
    const std::wstring text = std::wstring(MoveExistingInstallationDirText::Unable) +
                              std::wstring(SystemError(MoveFileExCall, error).Description());
    FailInstallation(ExitCode::RenameExistingDirRejected, RenamePromptText::Caption, text, text);
}

void CheckMove()
{
    const InstallerStateFields& state = InstallerState();
    const std::wstring& from = state.renameExistingDir;
    const std::wstring& to = state.installDir;
    // An empty source, or the same folder in other letter case, means there is nothing to move.
    if (from.empty() || EqualIgnoringCase(from, to))
        return;
    if (GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES)
        FailInstallation(ExitCode::RenameExistingDirRejected, RenamePromptText::Caption, RenameTargetExistsText,
                         RenameTargetExistsText);
    // The target is known not to exist here, so its parent stands for it in the folder and volume
    // checks.
    const std::wstring parent = ParentOf(to);
    if (parent.empty() || !IsFolder(parent))
        FailMove(ERROR_PATH_NOT_FOUND);
    if (!EqualIgnoringCase(VolumeOf(from), VolumeOf(parent)))
        FailMove(ERROR_NOT_SAME_DEVICE);
}

// Files are counted in whole clusters: 5000 bytes with a cluster of 4096 give 9095 / 4096 = 2
// clusters, so 8192. Zero stays zero, and cluster must not be 0.
ULONGLONG RoundedUp(ULONGLONG bytes, DWORD cluster)
{
    return (bytes + cluster - 1) / cluster * cluster;
}

// What deleting the files the previous installation's command list names frees on the volume.
ULONGLONG FreedOnVolume(const std::wstring& commands, const std::wstring& volume, DWORD cluster)
{
    const std::wstring opening(UninstallCommand::DelFile.opening);
    const std::wstring closing(UninstallCommand::DelFile.closing);
    ULONGLONG freed = 0;
    for (size_t at = commands.find(opening); at != std::wstring::npos; at = commands.find(opening, at))
    {
        at += opening.size();
        const size_t end = commands.find(closing, at);
        if (end == std::wstring::npos)
            break;
        const std::wstring path = commands.substr(at, end - at);
        // The next search starts at the closing text, so nothing inside the path is taken for
        // another command.
        at = end;
        WIN32_FILE_ATTRIBUTE_DATA data{};
        // A file already gone, a folder or a file on another volume frees nothing here.
        if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
            (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !EqualIgnoringCase(VolumeOf(path), volume))
            continue;
        freed += RoundedUp((static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow, cluster);
    }
    return freed;
}

void CheckFreeSpace(std::wstring_view existingKeyName)
{
    const std::wstring volume = VolumeOf(InstallerState().installDir);
    // The first call gives the bytes this account may use, within its quota; the second is needed
    // only for the cluster size.
    ULARGE_INTEGER available{};
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
    if (volume.empty() || !GetDiskFreeSpaceExW(volume.c_str(), &available, nullptr, nullptr) ||
        !GetDiskFreeSpaceW(volume.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters))
        return; // Nothing known: the extraction reports what happens.
    // RoundedUp divides by this, so a size reported as zero becomes 1, which leaves byte counts
    // unrounded.
    const DWORD cluster = sectorsPerCluster * bytesPerSector == 0 ? 1 : sectorsPerCluster * bytesPerSector;
    const ULONGLONG needed = WriteFilesFromLzmaStream::UnpackedBytes(WriteFilesFromLzmaStream::AllGroups, cluster);
    const ULONGLONG freeAfterRemoval =
        available.QuadPart + FreedOnVolume(ReadUninstallValue(existingKeyName, L"UninstallParam"), volume, cluster);
    // With 100 MB available, 50 MB to be freed and 120 MB needed, 150 covers it and the run goes
    // on.
    if (freeAfterRemoval >= needed)
        return;
    const std::wstring text = std::wstring(NoRoomStart) + volume + std::wstring(NoRoomNeeded) +
                              std::to_wstring(needed) + std::wstring(NoRoomAvailable) +
                              std::to_wstring(freeAfterRemoval) + std::wstring(NoRoomEnd);
    FailInstallation(ExitCode::TargetFileWriteFailed, InstalledFileText::FailedTitle, text, text);
}

} // namespace

std::wstring VolumeOf(const std::wstring& path)
{
    std::wstring existing = path;
    while (!existing.empty() && GetFileAttributesW(existing.c_str()) == INVALID_FILE_ATTRIBUTES)
    {
        const std::wstring parent = ParentOf(existing);
        // A path whose parent is itself ends the climb, which would otherwise never finish.
        if (parent == existing)
            break;
        existing = parent;
    }
    if (existing.empty())
        return {};
    // Room for a trailing backslash the root may have beyond the path, and for the ending zero.
    std::vector<wchar_t> root(existing.size() + 2);
    if (!GetVolumePathNameW(existing.c_str(), root.data(), static_cast<DWORD>(root.size())))
        return {};
    return root.data();
}

void CheckBeforeRemoval(std::wstring_view existingKeyName)
{
    if (ReadUninstallValue(existingKeyName, L"UninstallString").empty() ||
        ReadUninstallValue(existingKeyName, L"UninstallParam").empty())
        return;
    // The window's choice comes here unchecked; an unattended one was checked already. A folder only too
    // long is an overridable question that the unattended run has asked already: not asked twice.
    const std::wstring& installDir = InstallerState().installDir;
    if (const std::optional<SiteRefusal> refusal = TargetFolderRefusal(installDir);
        refusal &&
        (refusal->exitCode == ExitCode::TargetDirIsFile || refusal->exitCode == ExitCode::TargetDirNotCreated))
        CheckTargetFolder(installDir);
    // The move comes first, so a run that fails both checks ends with the move's code.
    CheckMove();
    CheckFreeSpace(existingKeyName);
}
