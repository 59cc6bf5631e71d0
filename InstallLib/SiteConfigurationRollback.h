#pragma once
// Installation operation: the site's Config folder, written by the configuration tool, and the site's registry
// key, created by the post-installation steps. Whichever of them this run creates is removed on rollback; one
// that existed before (an upgrade) is kept.
#include <string>
#include <string_view>

#include "InstallLib/OperationWithRollback.h"

namespace SiteConfigurationRollbackText {
inline constexpr std::wstring_view RollbackRemovingFolder = L"Rollback: removing previously created directory tree '";
inline constexpr std::wstring_view RollbackFolderFailed = L"Rollback: removing directory tree failed";
inline constexpr std::wstring_view RollbackScheduling = L"Scheduling removing directory tree on reboot";
inline constexpr std::wstring_view RollbackRemovingKey = L"Rollback: removing previously created registry key '";
inline constexpr std::wstring_view RollbackKeyFailed = L"Rollback: removing registry key failed";
} // namespace SiteConfigurationRollbackText

class SiteConfigurationRollback : public OperationWithRollback
{
public:
    // Records whether installDir\Config and HKLM\SOFTWARE\Tandrel\<serviceName> exist now.
    SiteConfigurationRollback(std::wstring_view installDir, std::wstring_view serviceName);
    // Removes what of the two was missing at construction (unless committed or -noRollback); what of the folder
    // cannot be removed now is deleted at the next restart.
    ~SiteConfigurationRollback();

private:
    void RemoveConfigFolder() const;
    void RemoveSiteKey() const;

    std::wstring configFolder;
    std::wstring siteKeyPath;
    bool configFolderExisted = false;
    bool siteKeyExisted = false;
};
