#pragma once
// The block the installer shares with the uninstaller it runs: an unnamed mapping of the paging file whose
// handle the uninstaller inherits. An uninstaller that only knows the result writes the first field alone.
#include <windows.h>

struct ResultChannelLayout
{
    // Written by the uninstaller (or the copy it hands on to) before it sets the event.
    DWORD result;
    // Written by the installer: the process a first uninstaller process hands its copy's handle to.
    DWORD installerProcessId;
    // Written by a first process that hands on to a copy of itself, before it exits: the copy's process
    // handle (CopyHandleAccess), duplicated into the installer's process; 0 when none was handed on.
    DWORD copyProcess;
};

// Enough to wait for the copy and to tell that the handle is a process's.
inline constexpr DWORD CopyHandleAccess = SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION;
