#pragma once
// Turns whatever ends the installation run into the process exit code.
#include <windows.h>
#include <functional>

// Runs run() and returns the exit code: InstallerState().warnings when it returns normally, otherwise the
// code of the SilentExit, CmdLine::Err or other exception that left it, after printing what belongs
// to it (and the help, usage or return-code text for 200, 210 and 201).
DWORD RunWithOutermostHandling(const std::function<void()>& run);
