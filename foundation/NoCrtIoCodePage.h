#pragma once
#include <windows.h>

// The code pages of a stream: of narrow text handed to it, and of text written to a file or pipe.
class NoCrtIoCodePage
{
public:
    NoCrtIoCodePage(UINT textCodePage, UINT outputCodePage) : textCodePage(textCodePage), outputCodePage(outputCodePage)
    {}

    UINT TextCodePage() const { return textCodePage; }
    UINT OutputCodePage() const { return outputCodePage; }

protected:
    UINT textCodePage;
    UINT outputCodePage;
};
