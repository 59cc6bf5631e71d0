#pragma once
// The process-wide records of one installation run.
#include <windows.h>
#include <string>
#include "winsys/LazySingleton.h"

// The fields are plain structs so that a whole record can be assigned at once.

// The generic part of the installation: options, mode, target folder, uninstall commands, warnings.
struct InstallerStateFields
{
    bool interactive = true;
    bool force = false;
    BYTE abortOnWarningMask = 0;
    bool noRollback = false;
    bool acceptEULA = false;
    std::wstring installDir;
    std::wstring renameExistingDir;
    std::wstring uninstallCommands;
    std::wstring uninstallerPath;
    DWORD warnings = 0;
};

class InstallerStateRecord : public InstallerStateFields, public LazySingletonObject<InstallerStateRecord>
{
private:
    friend class LazySingleton<InstallerStateRecord>;
    InstallerStateRecord() = default;
};

// The product-specific part: files for the configuration tool, service and control-panel choices.
struct TssInstallerStateFields
{
    std::wstring keypairsFile;
    std::wstring settingsFile;
    std::wstring siteTypeSettingsFile;
    bool startService = false;
    bool startControlPanel = false;
    bool controlPanelWasRunning = false;
};

class TssInstallerStateRecord : public TssInstallerStateFields, public LazySingletonObject<TssInstallerStateRecord>
{
private:
    friend class LazySingleton<TssInstallerStateRecord>;
    TssInstallerStateRecord() = default;
};

inline InstallerStateRecord& InstallerState()
{
    return LazySingleton<InstallerStateRecord>::Instance();
}
inline TssInstallerStateRecord& TssInstallerState()
{
    return LazySingleton<TssInstallerStateRecord>::Instance();
}
