#include "programs/uninst/ResultChannel.h"

#include <cstring>

bool DeliverResult(HANDLE mapping, HANDLE event, DWORD result)
{
    bool written = false;
    if (void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof result)) {
        std::memcpy(view, &result, sizeof result);
        written = FlushViewOfFile(view, sizeof result) != FALSE;
        UnmapViewOfFile(view);
    }
    // The event is set even without the value: the installer waits for it without a time-out.
    const bool signalled = SetEvent(event) != FALSE;
    return written && signalled;
}
