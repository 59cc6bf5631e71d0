// One site's configuration as the configuration tool reads and writes it: the files of Config\ below the
// installation folder, changed only while the site's configuration lock is held. Both the "-install" command
// and the COM class write through Save.
#pragma once

#include <optional>
#include <string>

class SiteConfiguration
{
public:
    SiteConfiguration(const std::wstring& installDir, std::wstring serviceName);

    const std::wstring& Folder() const { return folder_; }
    const std::wstring& SettingsPath() const { return settingsPath_; }
    const std::wstring& HostKeysPath() const { return hostKeysPath_; }

    // The settings file's bytes under the lock; nothing when it cannot be read. Raises ConfigLockError.
    std::optional<std::string> ReadSettingsLocked() const;

    // Under the lock: gives the folder its protected access list (creating it), then writes the host keys
    // and the settings that are given. Raises ConfigLockError or ConfigSaveError.
    void Save(const std::optional<std::string>& hostKeys, const std::optional<std::string>& settings) const;

private:
    std::wstring serviceName_;
    std::wstring folder_;
    std::wstring settingsPath_;
    std::wstring hostKeysPath_;
};
