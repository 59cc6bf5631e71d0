// The installer's channel for a result that follows the exit code: an inherited mapping
// (core/ResultChannelLayout.h), whose result is written first, and an inherited event, signalled after.
#pragma once

#include <windows.h>

// Writes the 32-bit result at offset 0 of the mapping, then sets the event (also when the write failed,
// so that the waiting installer is never left hanging). False when either failed.
bool DeliverResult(HANDLE mapping, HANDLE event, DWORD result);

// In the first process, once its copy runs: duplicates the copy's process handle into the installer's
// process named in the mapping and writes it there, so that the installer sees the copy end even when it
// never sets the event. False when the mapping has no room for it (an older installer's) or a call failed.
bool HandOverCopy(HANDLE mapping, HANDLE copyProcess);
