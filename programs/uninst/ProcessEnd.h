// Ending the processes that run one of the site's programs.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

// Terminates every process whose executable is the file at path (compared without regard to letter case)
// and waits for each to end. Returns how many were ended. Processes that cannot be opened are passed over.
unsigned EndProcessesOf(const std::wstring& path);

// Waits, at most timeoutMs in all, until no other process runs the file at path (another uninstaller's first
// process still waiting for its own working copy, whose file cannot be deleted before it ends).
void WaitForProcessesOf(const std::wstring& path, DWORD timeoutMs);
