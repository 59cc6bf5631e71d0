/*
 * Works out the paths of a site's configuration files once, then reads and writes those files with
 * a ConfigLock for the service name in scope.
 */
#include "programs/TssCfgManip/SiteConfiguration.h"

#include "winsys/Path.h"
#include "core/SiteConfigNames.h"
#include "programs/TssCfgManip/ConfigFiles.h"
#include "programs/TssCfgManip/ConfigLock.h"

// The file paths are built from folder_, which must stay declared before them in the class,
// because members are initialised in declaration order.
SiteConfiguration::SiteConfiguration(const std::wstring& installDir, std::wstring serviceName)
    : serviceName_(std::move(serviceName)), folder_(JoinPath(installDir, SiteConfigName::Folder)),
      settingsPath_(JoinPath(folder_, SiteConfigName::SettingsFile)),
      hostKeysPath_(JoinPath(folder_, SiteConfigName::HostKeysFile))
{}

std::optional<std::string> SiteConfiguration::ReadSettingsLocked() const
{
    const ConfigLock lock(serviceName_);
    return ReadInputFile(settingsPath_);
}

void SiteConfiguration::Save(const std::optional<std::string>& hostKeys,
                             const std::optional<std::string>& settings) const
{
    const ConfigLock lock(serviceName_);
    // The folder must exist before files are written into it. If writing the host keys raises an
    // exception, the settings file has not been touched yet.
    MakeProtectedConfigFolder(folder_);
    if (hostKeys)
        WriteConfigFile(hostKeysPath_, *hostKeys);
    if (settings)
        WriteConfigFile(settingsPath_, *settings);
}
