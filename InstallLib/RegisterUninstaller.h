#pragma once
// Installation operation: the site's entry under the Windows "Uninstall" key, with the uninstall command list.
#include <windows.h>

#include <string>
#include <string_view>

#include "InstallLib/OperationWithRollback.h"

namespace RegisterUninstallerText {
inline constexpr std::wstring_view Registering = L"Registering uninstaller";
inline constexpr std::wstring_view FailedTitle = L"Registering uninstaller failed";
inline constexpr std::wstring_view BoxFailed = L"Registering uninstaller failed.\n";
inline constexpr std::wstring_view FailedConsole = L"Registering uninstaller failed: ";
inline constexpr std::wstring_view RollbackUnregistering = L"Rollback: unregistering uninstaller";
inline constexpr std::wstring_view RollbackFailed = L"Rollback: unregistering uninstaller failed";
} // namespace RegisterUninstallerText

class RunJournal;

class RegisterUninstaller : public OperationWithRollback
{
public:
    // Replaces the entry HKLM\...\Uninstall\<keyName>. A failed write ends the run with 113 unless -force or
    // the user overrides it (the values written stay). estimatedSizeKb: the package files' size, for the
    // installed-programs list. The entry's deletion is journalled first.
    RegisterUninstaller(RunJournal& journal, const std::wstring& keyName, const std::wstring& displayName,
                        const std::wstring& productName, const std::wstring& version, const std::wstring& versionInfo,
                        DWORD estimatedSizeKb = 0);
    // Deletes the entry (unless committed or -noRollback).
    ~RegisterUninstaller();

    // The entry's path below HKEY_LOCAL_MACHINE.
    const std::wstring& KeyPath() const { return keyPath; }

private:
    void WriteValues(const std::wstring& keyName, const std::wstring& displayName, const std::wstring& productName,
                     const std::wstring& version, const std::wstring& versionInfo, DWORD estimatedSizeKb) const;

    std::wstring keyPath;
    bool done = false;
};
