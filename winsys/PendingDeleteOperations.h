#pragma once
// Retargets the pending file operations into a directory that has been moved.
#include "foundation/WException.h"
#include "winsys/RegSafeModify.h"

#include <string>

namespace Ravix {
class ModifyPendingDeleteOperations : public CRegSafeModify
{
public:
    class OperationAborted : public WLitException
    {
    public:
        static constexpr std::wstring_view Text = L"Unable to complete the operation.";
        OperationAborted() : WLitException(Text) {}
    };

    ModifyPendingDeleteOperations(std::wstring oldDir, std::wstring newDir)
        : oldDir(std::move(oldDir)), newDir(std::move(newDir))
    {}

    std::wstring ValueKeyPath() const override;
    std::wstring ValueName() const override;
    // Removes the pairs whose source is the old directory itself and points the direct children of the
    // old directory into the new one.
    bool Modify(StringList& list) override;
    void OnConflict(DWORD attempt, DWORD elapsedMs) override;
    DWORD MutexWaitTime(DWORD elapsedMs) override;
    // An absent value reads as an empty list.
    void ReadList(HKEY key, const std::wstring& name, StringList& list, DWORD& type) override;

private:
    // True when the element names the old directory itself.
    bool IsOldDir(const std::wstring& element) const;
    // Points a direct child of the old directory into the new one; true when it did.
    bool Retarget(std::wstring& element) const;

    std::wstring oldDir;
    std::wstring newDir;
};
} // namespace Ravix
