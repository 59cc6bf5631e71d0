#pragma once
// Whether a site can be installed into a folder, answered before anything is changed: what the installation's
// own steps would otherwise find only on the way, with the exit codes those steps end with.
#include <cstddef>
#include <optional>
#include <string_view>

#include "core/SiteRules.h"

inline constexpr std::wstring_view TargetIsFileText = L"The installation folder is an existing file: ";
inline constexpr std::wstring_view TargetNoDriveText = L"The drive of the installation folder does not exist: ";
inline constexpr std::wstring_view TargetNoShareText =
    L"The server or share of the installation folder cannot be reached: ";
inline constexpr std::wstring_view TargetBadNameText =
    L"The installation folder holds a character Windows does not permit in a folder name: ";
inline constexpr std::wstring_view TargetPathHasFileText = L"A part of the installation folder's path is a file: ";
inline constexpr std::wstring_view TargetTooLongStart = L"The installation folder is longer than the ";
inline constexpr std::wstring_view TargetTooLongEnd = L" characters the installed programs can use: ";
inline constexpr std::wstring_view TargetCheckCaption = L"Installation folder";

// The longest folder a site can have: its longest path below the folder, and the control panel's command
// line, stay within what the programs that run from it accept.
size_t LongestTargetFolder();

// 110 when the folder is longer than LongestTargetFolder; looks at the text only (for every typed character).
std::optional<SiteRefusal> TargetFolderLengthRefusal(std::wstring_view folder);

// Every check of a canonical, absolute folder (CheckSiteFolder's), in the order the installation would meet them:
//   101  an existing file of the folder's name
//   102  a folder that cannot be created: a missing drive, an unreachable server or share, a character Windows
//        refuses in a name, a file where a folder of the path must be
//   110  TargetFolderLengthRefusal
// Probes the drive or server with the system's error boxes suppressed; on a network path this can take
// seconds, so the installer window asks it at the Install click only.
std::optional<SiteRefusal> TargetFolderRefusal(std::wstring_view folder);

// TargetFolderRefusal through the failure policy, as the step that would meet it: 101 and 102 end the run,
// 110 is an overridable error (under -force the run goes on as it would have).
void CheckTargetFolder(std::wstring_view folder);
