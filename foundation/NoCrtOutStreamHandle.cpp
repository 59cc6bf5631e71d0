/*
 * Pushes text or bytes to the handle in bounded pieces, looping until the whole length is
 * accounted for. The constructor settles the kind of handle once, and both writers rely on that. A
 * failed piece is recorded and skipped, so the pieces after it are still tried.
 */
#include "foundation/NoCrtOutStreamHandle.h"
#include "foundation/CallNames.h"
#include "foundation/ConsoleHandle.h"

namespace {

// Counted in UTF-16 units, whereas MaxFilePiece counts bytes. A text of 40000 units goes out as
// 16384, 16384 and 7232 when each call takes its full piece.
constexpr size_t MaxConsolePiece = 16384;
constexpr size_t MaxFilePiece = 65536;

} // namespace

NoCrtOutStreamHandle::NoCrtOutStreamHandle(HANDLE handle, bool ownsHandle, UINT textCodePage, UINT outputCodePage)
    : NoCrtOutStream(textCodePage, outputCodePage), ownsHandle(ownsHandle), handle(handle), isConsole(false),
      noHandle(handle == nullptr || handle == INVALID_HANDLE_VALUE)
{
    if (!noHandle)
        isConsole = IsConsoleHandle(handle);
}

NoCrtOutStreamHandle::~NoCrtOutStreamHandle()
{
    if (ownsHandle && !noHandle)
        CloseHandle(handle);
}

void NoCrtOutStreamHandle::WriteWide(const wchar_t* text, size_t length)
{
    if (noHandle)
        return;
    if (!isConsole)
    {
        // UTF-16 output to a file or pipe.
        WriteNarrow(reinterpret_cast<const char*>(text), length * sizeof(wchar_t));
        return;
    }
    while (length > 0)
    {
        const DWORD piece = static_cast<DWORD>(length < MaxConsolePiece ? length : MaxConsolePiece);
        DWORD written = 0;
        if (!WriteConsoleW(handle, text, piece, &written, nullptr))
        {
            RecordCallFailure(WriteConsoleCall, GetLastError());
            // Counting the failed piece as written moves the loop on.
            written = piece;
        }
        // A console that takes nothing would otherwise stall the loop.
        if (written == 0 || written > piece)
            written = piece;
        text += written;
        length -= written;
    }
}

void NoCrtOutStreamHandle::WriteNarrow(const char* bytes, size_t length)
{
    if (noHandle)
        return;
    while (length > 0)
    {
        const DWORD piece = static_cast<DWORD>(length < MaxFilePiece ? length : MaxFilePiece);
        DWORD written = 0;
        if (!WriteFile(handle, bytes, piece, &written, nullptr))
        {
            RecordCallFailure(WriteFileCall, GetLastError());
            written = piece;
        }
        // A count of 0 would repeat the same piece forever, and one above the piece could wrap
        // length below zero.
        if (written == 0 || written > piece)
            written = piece;
        bytes += written;
        length -= written;
    }
}
