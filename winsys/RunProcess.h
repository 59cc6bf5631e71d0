#pragma once
// Starting a program and waiting for its exit code.
#include <windows.h>
#include <string>
#include <string_view>

// The code used when the program's own exit code cannot be read.
inline constexpr DWORD UnreadableExitCode = STILL_ACTIVE;

// Runs commandLine (no application name, the installer's environment and directory) and waits without a
// time-out. Raises InstallError "CreateProcessW() failed: ..." when the program cannot be started.
DWORD RunProcess(const std::wstring& commandLine, bool inheritHandles);
