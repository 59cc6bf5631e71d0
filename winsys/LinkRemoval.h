#pragma once
// Links, junctions and mount points that an elevated step did not make: never descended into, emptied or given
// an access list; the link itself is removed, or left in place and named.
#include <windows.h>
#include <string>
#include <string_view>

namespace LinkRemovalText {
inline constexpr std::wstring_view LeftInPlace = L"Not following link '";
inline constexpr std::wstring_view LeftInPlaceEnd = L"': it cannot be removed and is left in place";
} // namespace LinkRemovalText

// Whether attributes (of GetFileAttributesW or a find entry) mark a reparse point.
inline bool IsLinkAttributes(DWORD attributes)
{
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Whether path is a link, junction or mount point itself (not what it points to).
bool IsLink(const std::wstring& path);

// Removes the link itself (RemoveDirectoryW for a folder link, DeleteFileW for a file link), never what it
// points to; when that fails, prints the line naming it. True when it is gone.
bool RemoveLinkOrNameIt(const std::wstring& path, DWORD attributes);
