#pragma once
#include "foundation/NoCrtInStream.h"

// An input stream on a Windows handle; a null or invalid handle reads nothing.
class NoCrtInStreamHandle : public NoCrtInStream
{
public:
    // The handle is closed on destruction when ownsHandle is set.
    NoCrtInStreamHandle(HANDLE handle, bool ownsHandle, UINT textCodePage, UINT outputCodePage);
    ~NoCrtInStreamHandle() override;

    size_t ReadNarrow(char* bytes, size_t length) override;

    HANDLE Handle() const { return handle; }
    bool HasNoHandle() const { return noHandle; }

private:
    bool ownsHandle;
    HANDLE handle;
    bool noHandle;
};
