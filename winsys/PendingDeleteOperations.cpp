#include "winsys/PendingDeleteOperations.h"

#include "winsys/Path.h"
#include "winsys/PendingOperationPaths.h"

namespace Ravix {

bool ModifyPendingDeleteOperations::IsOldDir(const std::wstring& element) const
{
    return PathsEqual(WithoutPrefix(element, NtPathPrefix), oldDir);
}

bool ModifyPendingDeleteOperations::Retarget(std::wstring& element) const
{
    const PathParts parts = SplitPath(WithoutPrefix(element, NtPathPrefix));
    if (!PathsEqual(parts.parent, oldDir))
        return false;
    element = std::wstring(NtPathPrefix) + JoinPath(newDir, parts.lastComponent);
    return true;
}

bool ModifyPendingDeleteOperations::Modify(StringList& list)
{
    bool changed = false;
    size_t i = 0;
    // Pairs of source and destination; a lone element at the end is not a pair.
    while (i + 1 < list.size())
    {
        std::wstring& source = list[i];
        if (!source.empty() && IsOldDir(source))
        {
            list.erase(list.begin() + i, list.begin() + i + 2);
            changed = true;
            continue;
        }
        if (!source.empty())
            changed |= Retarget(source);
        // An empty destination is a deletion; any other is a rename target.
        std::wstring& destination = list[i + 1];
        if (!destination.empty())
            changed |= Retarget(destination);
        i += 2;
    }
    return changed;
}

} // namespace Ravix
