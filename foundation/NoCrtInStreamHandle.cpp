/*
 * Reads bytes straight from a Windows handle, closing it at the end only if it is owned and
 * usable.
 */
#include "foundation/NoCrtInStreamHandle.h"

NoCrtInStreamHandle::NoCrtInStreamHandle(HANDLE handle, bool ownsHandle, UINT textCodePage, UINT outputCodePage)
    : NoCrtInStream(textCodePage, outputCodePage),
      ownsHandle(ownsHandle),
      handle(handle),
      noHandle(handle == nullptr || handle == INVALID_HANDLE_VALUE)
{
}

NoCrtInStreamHandle::~NoCrtInStreamHandle()
{
    if (ownsHandle && !noHandle)
        CloseHandle(handle);
}

size_t NoCrtInStreamHandle::ReadNarrow(char* bytes, size_t length)
{
    if (noHandle || length == 0)
        return 0;
    // One call reads at most 65536 bytes: a request for 100000 needs at least two.
    const DWORD piece = static_cast<DWORD>(length < 65536 ? length : 65536);
    DWORD read = 0;
    if (!ReadFile(handle, bytes, piece, &read, nullptr))
    {
        // The recorded failure distinguishes this 0 from the end of input.
        RecordCallFailure(L"ReadFile()", GetLastError());
        return 0;
    }
    return read;
}
