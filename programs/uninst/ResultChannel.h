// The installer's channel for a result that follows the exit code: an inherited 4-byte mapping, written
// first, and an inherited event, signalled after.
#pragma once

#include <windows.h>

// Writes the 32-bit result at offset 0 of the mapping, then sets the event (also when the write failed,
// so that the waiting installer is never left hanging). False when either failed.
bool DeliverResult(HANDLE mapping, HANDLE event, DWORD result);
