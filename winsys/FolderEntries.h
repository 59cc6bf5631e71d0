#pragma once
// The entries of one folder, one at a time. The walk never goes below the folder: a caller that walks a tree
// descends itself, and IsPlainFolder() tells it where it may; a link (junction, symbolic link, mount point) is
// given as an entry like any other and never entered.
#include <windows.h>

#include <string>
#include <string_view>

#include "winsys/UniqueHandle.h"

namespace Ravix {

struct FolderEntry
{
    std::wstring name;
    std::wstring path; // the folder and the name
    DWORD attributes = 0;
    DWORD reparseTag = 0; // IO_REPARSE_TAG_... of a reparse point, 0 for anything else
    ULONGLONG size = 0;
    FILETIME lastWrite{};

    bool IsFolder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
    // A reparse point: the entry itself is what is named, never what it points to.
    bool IsLink() const { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
    // A folder that is not a link: the only kind a walk of a tree descends into without deciding so.
    bool IsPlainFolder() const { return IsFolder() && !IsLink(); }
};

// Lists the entries of folder whose names match pattern ("*" for all), "." and ".." left out.
//     for (FolderEntry entry; entries.Next(entry);) ...
class FolderEntries
{
public:
    explicit FolderEntries(std::wstring folder, std::wstring_view pattern = L"*");
    FolderEntries(const FolderEntries&) = delete;
    FolderEntries& operator=(const FolderEntries&) = delete;

    // Whether the folder could be listed at all.
    bool Opened() const { return opened_; }
    // Fills entry with the next one; false at the end of the listing or when it fails.
    bool Next(FolderEntry& entry);
    // Whether every entry was given: the listing was opened and reached its end, not a failure.
    bool Complete() const { return complete_; }

private:
    std::wstring folder_;
    WIN32_FIND_DATAW data_{};
    UniqueFindHandle find_;
    bool opened_ = false;
    bool pending_ = false; // data_ holds an entry not given yet
    bool complete_ = false;
};

} // namespace Ravix
