#pragma once
// Text output that bypasses the runtime library's streams.
#include "foundation/NoCopy.h"
#include "foundation/NoCrtIoCodePage.h"
#include "foundation/NoCrtIoError.h"
#include <string_view>

// Wide text goes to a console unchanged; to a file or pipe it goes in the output code page with every
// line feed (with or without a carriage return before it) written as "\r\n".
class NoCrtOutStream : public NoCrtIoCodePage, public NoCrtIoError, private NoCopy
{
public:
    // The stream takes UTF-16 text.
    virtual bool IsWide() const = 0;
    virtual void WriteWide(const wchar_t* text, size_t length) = 0;
    virtual void WriteNarrow(const char* bytes, size_t length) = 0;
    virtual bool TranslatesLineEnds() const = 0;
    virtual bool TranslatesNarrowLineEnds() const { return TranslatesLineEnds(); }
    virtual ~NoCrtOutStream() = default;

    void Write(std::wstring_view text);
    // Narrow text in the stream's text code page.
    void Write(std::string_view text);
    void WriteLineEnd();

protected:
    NoCrtOutStream(UINT textCodePage, UINT outputCodePage) : NoCrtIoCodePage(textCodePage, outputCodePage) {}

private:
    bool OutputIsUtf16() const;
    void WriteTranslatedPiece(std::wstring_view piece);
    void WriteCodePageLineEnd();
    void WriteNarrowTranslated(std::string_view text);
    void WriteAsWide(std::string_view text);
};
