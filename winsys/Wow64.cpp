/*
 * Turns file-system redirection off and later restores the saved value; the setting is per thread,
 * so create and destroy the object on one thread.
 */
#include "winsys/Wow64.h"
#include "winsys/Kernel32Functions.h"

namespace Ravix {

bool IsWow64()
{
    BOOL wow64 = FALSE;
    return Kernel32::IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

Wow64FsRedirectionOff::Wow64FsRedirectionOff()
{
    if (IsWow64())
        disabled_ = Kernel32::Wow64DisableWow64FsRedirection(&oldValue_) != FALSE;
}

Wow64FsRedirectionOff::~Wow64FsRedirectionOff()
{
    if (disabled_)
        Kernel32::Wow64RevertWow64FsRedirection(oldValue_);
}

} // namespace Ravix
