#pragma once
// A function of a system-folder library, looked up when called instead of imported.
#include "foundation/WException.h"

namespace Ravix {

// The function functionName of the library that load() gives. When the library cannot be loaded or does not
// export the function, raises SystemError(callName, <Windows error>), as if the call itself had failed.
template <class Function, class Library>
Function SystemFunctionOrRaise(Library& (*load)(), const char* functionName, const wchar_t* callName)
{
    try
    {
        return load().template GetFunctionOrRaise<Function>(functionName);
    }
    catch (const SystemError& error)
    {
        throw SystemError(callName, error.Code());
    }
}

} // namespace Ravix
