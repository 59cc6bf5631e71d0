#pragma once
// Input that bypasses the runtime library's streams.
#include "foundation/NoCopy.h"
#include "foundation/NoCrtIoCodePage.h"
#include "foundation/NoCrtIoError.h"
#include <cstddef>

class NoCrtInStream : public NoCrtIoCodePage, public NoCrtIoError, private NoCopy
{
public:
    // Reads up to length bytes; returns the number read, 0 at the end or on failure.
    virtual size_t ReadNarrow(char* bytes, size_t length) = 0;
    virtual ~NoCrtInStream() = default;

protected:
    NoCrtInStream(UINT textCodePage, UINT outputCodePage) : NoCrtIoCodePage(textCodePage, outputCodePage) {}
};
