// The configuration tool from its command line to its exit code:
//   TssCfgManip /RegServer | /UnregServer
//   TssCfgManip -Embedding             (started by COM: serves the configuration class)
//   TssCfgManip -install [-force] [-abortOnWarningMask=<n>] [-interactive] [-keypairsFile=<file>]
//                        [-settingsFile=<file>] [-siteTypeSettingsFile=<file>]
#pragma once

#include <windows.h>

#include <string_view>

namespace CfgManipProgramText {
inline constexpr std::wstring_view Usage =
    L"Usage: TssCfgManip /RegServer | /UnregServer | -install [-force] [-abortOnWarningMask=<n>] [-interactive] "
    L"[-keypairsFile=<file>] [-settingsFile=<file>] [-siteTypeSettingsFile=<file>]";
inline constexpr std::wstring_view Registered = L"Configuration server registered.";
inline constexpr std::wstring_view Unregistered = L"Configuration server unregistered.";
inline constexpr std::wstring_view Error = L"ERROR: ";
} // namespace CfgManipProgramText

DWORD RunCfgManipProgram(int argc, const wchar_t* const* argv);
