#pragma once
// Starting a program and waiting for its exit code.
#include <windows.h>
#include <string>
#include <string_view>

// The code used when the program's own exit code cannot be read.
inline constexpr DWORD UnreadableExitCode = STILL_ACTIVE;

// How long a program the installer runs may take; then it is ended and counts as failed.
inline constexpr DWORD ProgramWaitMs = 30 * 60 * 1000;
inline constexpr std::wstring_view ProgramTimedOut = L"The program did not end in the time allowed and was stopped: ";

// Runs commandLine (no application name, the installer's environment and directory) and waits for it, at
// most ProgramWaitMs. Raises InstallError "CreateProcessW() failed: ..." when the program cannot be started,
// and ProgramTimedOut + commandLine when it had to be ended.
DWORD RunProcess(const std::wstring& commandLine, bool inheritHandles, DWORD waitMs = ProgramWaitMs);
