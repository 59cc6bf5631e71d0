/*
 * Walks one folder with a find handle. Opening it already fetches the first entry, so pending_
 * makes Next hand that one out before asking for more.
 */
#include "winsys/FolderEntries.h"

#include "winsys/Path.h"

namespace Ravix {
namespace {
bool IsSelfOrParent(std::wstring_view name)
{
    return name == L"." || name == L"..";
}
} // namespace

// The find call writes into data_ and reads folder_, so both must stay declared before find_.
FolderEntries::FolderEntries(std::wstring folder, std::wstring_view pattern)
    : folder_(std::move(folder)), find_(FindFirstFileW(JoinPath(folder_, pattern).c_str(), &data_))
{
    opened_ = pending_ = static_cast<bool>(find_);
}

bool FolderEntries::Next(FolderEntry& entry)
{
    while (pending_ || (find_ && FindNextFileW(find_.get(), &data_)))
    {
        pending_ = false;
        if (IsSelfOrParent(data_.cFileName))
            continue;
        entry.name = data_.cFileName;
        entry.path = JoinPath(folder_, entry.name);
        entry.attributes = data_.dwFileAttributes;
        // dwReserved0 holds a tag only when the reparse attribute is set.
        entry.reparseTag = (data_.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? data_.dwReserved0 : 0;
        entry.size = (static_cast<ULONGLONG>(data_.nFileSizeHigh) << 32) | data_.nFileSizeLow;
        entry.lastWrite = data_.ftLastWriteTime;
        return true;
    }
    if (find_)
    {
        // Read before the handle is closed, which could change the last error.
        complete_ = GetLastError() == ERROR_NO_MORE_FILES;
        find_.reset();
    }
    return false;
}

} // namespace Ravix
