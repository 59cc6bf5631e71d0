/*
 * Passes values to a waiting installer through memory that both processes map: DeliverResult
 * writes a result and then sets the event, and HandOverCopy leaves a process handle that is valid
 * in the installer.
 */
#include "programs/uninst/ResultChannel.h"

#include <cstring>

#include "winsys/UniqueHandle.h"
#include "core/ResultChannelLayout.h"

bool DeliverResult(HANDLE mapping, HANDLE event, DWORD result)
{
    bool written = false;
    if (const Ravix::UniqueMapView view{MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof result)})
    {
        std::memcpy(view.get(), &result, sizeof result);
        written = FlushViewOfFile(view.get(), sizeof result) != FALSE;
    }
    // The event is set even without the value: the installer waits for it.
    const bool signalled = SetEvent(event) != FALSE;
    return written && signalled;
}

bool HandOverCopy(HANDLE mapping, HANDLE copyProcess)
{
    const Ravix::UniqueMapView view(
        MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(ResultChannelLayout)));
    if (!view)
        return false;
    auto* layout = static_cast<volatile ResultChannelLayout*>(view.get());
    const Ravix::UniqueHandle installer(OpenProcess(PROCESS_DUP_HANDLE, FALSE, layout->installerProcessId));
    if (!installer)
        return false;
    HANDLE copyInInstaller = nullptr;
    // The new handle lives in the installer's handle table, so its value means nothing here and
    // this process must not close it.
    if (!DuplicateHandle(GetCurrentProcess(), copyProcess, installer.get(), &copyInInstaller, CopyHandleAccess, FALSE,
                         0))
        return false;
    // Windows handles have only 32 significant bits, so the cast loses nothing.
    layout->copyProcess = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(copyInInstaller));
    return true;
}
