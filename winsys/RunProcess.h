#pragma once
// Starting a program and waiting for its exit code; quoting a file argument for a command line.
#include <windows.h>
#include <string>
#include <string_view>

// The code used when the program's own exit code cannot be read.
inline constexpr DWORD UnreadableExitCode = STILL_ACTIVE;

// Runs commandLine (no application name, the installer's environment and directory) and waits without a
// time-out. Raises InstallError "CreateProcessW() failed: ..." when the program cannot be started.
DWORD RunProcess(const std::wstring& commandLine, bool inheritHandles);

// A backslash before every double quote; the whole enclosed in double quotes when the text holds a space
// or a double quote. Backslashes are not doubled.
std::wstring QuoteArgument(std::wstring_view text);
