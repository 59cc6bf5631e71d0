#pragma once
#include "foundation/NoCrtOutStream.h"

// An output stream on a Windows handle: UTF-16 to a console (WriteConsoleW), bytes to a file or pipe
// (WriteFile). A null or invalid handle discards everything.
class NoCrtOutStreamHandle : public NoCrtOutStream
{
public:
    // The handle is closed on destruction when ownsHandle is set.
    NoCrtOutStreamHandle(HANDLE handle, bool ownsHandle, UINT textCodePage, UINT outputCodePage);
    ~NoCrtOutStreamHandle() override;

    bool IsWide() const override { return isConsole || noHandle; }
    void WriteWide(const wchar_t* text, size_t length) override;
    void WriteNarrow(const char* bytes, size_t length) override;
    bool TranslatesLineEnds() const override { return !isConsole; }

    HANDLE Handle() const { return handle; }
    bool IsConsole() const { return isConsole; }
    bool HasNoHandle() const { return noHandle; }

private:
    bool ownsHandle;
    HANDLE handle;
    bool isConsole;
    bool noHandle;
};
