#pragma once
// Ends the run with an exit code; only the outermost handling catches it.
#include <windows.h>

struct SilentExit
{
    DWORD exitCode;
};
