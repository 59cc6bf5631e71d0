// The exit code a SilentExit carries out of a call made in a test.
#pragma once

#include <windows.h>

#include "core/SilentExit.h"

namespace testsupport {

// The exit code a SilentExit carries out of the call, or 0 when it returns.
template <class Call> DWORD ExitCodeOf(Call call)
{
    try
    {
        call();
    }
    catch (const SilentExit& exit)
    {
        return exit.exitCode;
    }
    return 0;
}

} // namespace testsupport
