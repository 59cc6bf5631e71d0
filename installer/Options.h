#pragma once
// The installer's options: from the command line into the installer state records.
#include <windows.h>
#include <string_view>
#include "core/SiteRules.h"
#include "installer/CmdLine.h"

inline constexpr std::wstring_view MoveCompletedText = L"The interrupted run of this command moved the installation directory from: ";
inline constexpr std::wstring_view MoveCompletedToText = L" to: ";
inline constexpr std::wstring_view RenameExistingDirNotDirectoryText =
    L"The '-renameExistingDir' parameter must specify an existing directory.";
inline constexpr std::wstring_view ForceWithAbortOnWarningText =
    L"Options '-force' and '-abortOnWarning' cannot be used together.";
inline constexpr std::wstring_view MissingInstallDirText = L"Missing '-installDir' or '-site' parameter.";
inline constexpr std::wstring_view MismatchingInstallDirAndSiteText =
    L"Mismatching '-installDir' and '-site' parameters.";
inline constexpr std::wstring_view SiteInstalledElsewhereText =
    L"The provided '-installDir' parameter points to a site which is already\n"
    L"installed in a different directory. Remove the existing site installation\n"
    L"before attempting to install into the specified directory.";

// Fills InstallerState: mode, policy options, installDir (for unattended runs) and renameExistingDir.
// Throws SilentExit 200 or 201 for the help options and CmdLine::Err for usage errors.
void ReadInstallerOptions(CmdLine& cmdLine);

// Fills TssInstallerState: service and control-panel choices, and the configuration files made absolute.
void ReadProductOptions(CmdLine& cmdLine);

// The abort mask of an -abortOnWarning value: every decimal number in it (each capped at 255) OR-ed together.
BYTE ParseAbortOnWarningMask(std::wstring_view value);
