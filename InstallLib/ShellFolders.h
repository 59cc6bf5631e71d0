#pragma once
// The shell's special folders the installation puts its shortcuts in. Each is empty when no source knows it.
#include <string>

// The user's program menu.
std::wstring ProgramsFolder();
// The program menu of all users; the user's own when there is none.
std::wstring CommonProgramsFolder();
// The application data of all users (CSIDL_COMMON_APPDATA).
std::wstring CommonAppDataFolder();
// The common "Administrative Tools" folder; on older systems a folder in the common program menu.
std::wstring CommonAdminToolsFolder();
