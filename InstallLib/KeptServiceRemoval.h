#pragma once
// The site's service that the previous uninstaller left registered for the new installation: when the new
// installation is rolled back, nothing would own it any more, so the rollback deletes it (only when its
// program lies in the installation folder; the new installation's own registration is undone before).
#include <string>
#include <string_view>

#include "InstallLib/OperationWithRollback.h"

namespace KeptServiceRemovalText {
inline constexpr std::wstring_view Removing = L"Rollback: deleting service '";
inline constexpr std::wstring_view RemovingEnd = L"', kept for the new installation by the removal of the previous one";
} // namespace KeptServiceRemovalText

class KeptServiceRemoval : public OperationWithRollback
{
public:
    KeptServiceRemoval(std::wstring serviceName, std::wstring installDir);
    ~KeptServiceRemoval();

private:
    std::wstring serviceName;
    std::wstring installDir;
};
