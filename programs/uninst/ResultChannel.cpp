#include "programs/uninst/ResultChannel.h"

#include <cstring>

#include "core/ResultChannelLayout.h"

bool DeliverResult(HANDLE mapping, HANDLE event, DWORD result)
{
    bool written = false;
    if (void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof result))
    {
        std::memcpy(view, &result, sizeof result);
        written = FlushViewOfFile(view, sizeof result) != FALSE;
        UnmapViewOfFile(view);
    }
    // The event is set even without the value: the installer waits for it.
    const bool signalled = SetEvent(event) != FALSE;
    return written && signalled;
}

bool HandOverCopy(HANDLE mapping, HANDLE copyProcess)
{
    auto* layout = static_cast<volatile ResultChannelLayout*>(
        MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(ResultChannelLayout)));
    if (!layout)
        return false;
    bool handedOver = false;
    if (const HANDLE installer = OpenProcess(PROCESS_DUP_HANDLE, FALSE, layout->installerProcessId))
    {
        HANDLE copyInInstaller = nullptr;
        if (DuplicateHandle(GetCurrentProcess(), copyProcess, installer, &copyInInstaller, CopyHandleAccess, FALSE, 0))
        {
            layout->copyProcess = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(copyInInstaller));
            handedOver = true;
        }
        CloseHandle(installer);
    }
    UnmapViewOfFile(const_cast<ResultChannelLayout*>(layout));
    return handedOver;
}
