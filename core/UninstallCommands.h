#pragma once
// The uninstall command list: commands the product's uninstaller executes to reverse the installation.
// Each command is appended to InstallerState().uninstallCommands as opening text + value + closing text.
#include <string_view>

struct UninstallCommandForm
{
    std::wstring_view opening;
    std::wstring_view closing;
};

namespace UninstallCommand {
inline constexpr UninstallCommandForm Feedback{L" -feedback=", L""};
inline constexpr UninstallCommandForm WorkDir{L" \"-workDir=", L"\""};
inline constexpr UninstallCommandForm StopSvc{L" \"-stopSvc=", L"\""};
inline constexpr UninstallCommandForm KillProc{L" \"-killProc=", L"\""};
inline constexpr UninstallCommandForm ExecUninst{L" \"-execUninst=", L"\""};
inline constexpr UninstallCommandForm DelPelvarhDir{L" \"-delPelvarhDir=", L"\""};
inline constexpr UninstallCommandForm DelDir{L" \"-delDir=", L"\""};
inline constexpr UninstallCommandForm DelFile{L" \"-delFile=", L"\""};
inline constexpr UninstallCommandForm UnregSvc{L" \"-unregSvc=", L"\""};
inline constexpr UninstallCommandForm RmTnLsa{L" -rmTnLsa=yes", L""};
inline constexpr UninstallCommandForm UnregSvr{L" \"-unregSvr=", L"\""};
// Run journal only (core/RunJournal.h), written before an existing file is moved aside for a new one: the
// moved-aside path, "|" and the original path. Undone by moving the file back once the new one is gone.
inline constexpr UninstallCommandForm RestoreFile{L" \"-restoreFile=", L"\""};
inline constexpr wchar_t RestoreFileSeparator = L'|';
// The value is the key path below HKEY_LOCAL_MACHINE.
inline constexpr UninstallCommandForm DelRegKey{L" \"-delRegKey=HKEY_LOCAL_MACHINE\\", L"\""};
} // namespace UninstallCommand

// Appends one command; the value is inserted verbatim.
void AppendUninstallCommand(const UninstallCommandForm& form, std::wstring_view value = {});
