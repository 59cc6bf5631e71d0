#pragma once
// Retargets the pending file operations into a directory that has been moved.
#include "foundation/WException.h"
#include "winsys/PendingFileRenameEdit.h"

#include <string>

namespace Ravix {
class PendingDeleteOperationAborted : public WLitException
{
public:
    static constexpr std::wstring_view Text = L"Unable to complete the operation.";
    PendingDeleteOperationAborted() : WLitException(Text) {}
};

class ModifyPendingDeleteOperations
    : public PendingFileRenameEdit<PendingDeleteOperationAborted, PendingDeleteOperationAborted>
{
public:
    using OperationAborted = PendingDeleteOperationAborted;

    ModifyPendingDeleteOperations(std::wstring oldDir, std::wstring newDir)
        : oldDir(std::move(oldDir)), newDir(std::move(newDir))
    {}

    // Removes the pairs whose source is the old directory itself and points the direct children of the
    // old directory into the new one.
    bool Modify(StringList& list) override;

private:
    // True when the element names the old directory itself.
    bool IsOldDir(const std::wstring& element) const;
    // Points a direct child of the old directory into the new one; true when it did.
    bool Retarget(std::wstring& element) const;

    std::wstring oldDir;
    std::wstring newDir;
};
} // namespace Ravix
