#pragma once
// What can be known before the previous installation of the site is removed: a move that cannot be made and
// a volume without room for the new files end the run here, with the code the later failure would give,
// while the previous installation is still whole.
#include <windows.h>

#include <string>
#include <string_view>

namespace CheckBeforeRemovalText {
inline constexpr std::wstring_view NoRoomStart = L"Not enough free space on '";
inline constexpr std::wstring_view NoRoomNeeded = L"': the installation needs ";
inline constexpr std::wstring_view NoRoomAvailable = L" bytes, and ";
inline constexpr std::wstring_view NoRoomEnd = L" bytes are free once the existing installation is removed.";
} // namespace CheckBeforeRemovalText

// Checks, when the installation registered as existingKeyName will be removed (it has an uninstaller):
// - the target folder can be made (CheckTargetFolder: 101, 102, 110);
// - with -renameExistingDir naming another folder: the target's parent folder exists and lies on the old
//   folder's volume, and the target does not exist (116, with the failure the move would report);
// - the package's files for this machine fit in the free space of installDir's volume together with what
//   the removal of the previous installation's files on that volume frees (109).
void CheckBeforeRemoval(std::wstring_view existingKeyName);

// The volume root (GetVolumePathNameW) of path or of its nearest existing ancestor; empty when unknown.
std::wstring VolumeOf(const std::wstring& path);
