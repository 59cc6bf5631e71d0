/*
 * Turns wide or narrow text into what a derived stream accepts, converting code pages and line
 * ends on the way. Narrow text stays narrow when both code pages agree and the stream is not wide;
 * otherwise it is widened and rejoins the wide path. There, a stream that translates no line ends
 * gets the text whole, while other streams get it cut at line feeds and converted piece by piece.
 * Conversion failures are recorded in the stream, and the lines after a failed one are still
 * tried.
 */
#include "foundation/NoCrtOutStream.h"
#include "foundation/CallNames.h"
#include <climits>
#include <new>
#include <string>

namespace {

constexpr UINT Utf16LittleEndianCodePage = 1200;
constexpr char CrLf[] = "\r\n";
constexpr wchar_t WideCrLf[] = L"\r\n";

bool IsDoubleByteCodePage(UINT codePage)
{
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 || codePage == 1361;
}

// Cuts text at line feeds; calls piece(text) for the text between them and lineEnd() for each line feed.
// A carriage return directly before a line feed is dropped.
template <class Char, class Piece, class LineEnd>
void ForEachLine(std::basic_string_view<Char> text, Piece piece, LineEnd lineEnd)
{
    for (;;)
    {
        // With "a\r\n\nb" this yields piece "a", two line ends and piece "b". A carriage return
        // that ends the text without a line feed stays in its piece.
        const size_t lineFeed = text.find(Char('\n'));
        std::basic_string_view<Char> line = text.substr(0, lineFeed);
        if (lineFeed != text.npos && !line.empty() && line.back() == Char('\r'))
            line.remove_suffix(1);
        if (!line.empty())
            piece(line);
        // Text that ends in a line feed comes round once more as an empty view, which calls
        // nothing and stops here.
        if (lineFeed == text.npos)
            return;
        lineEnd();
        text.remove_prefix(lineFeed + 1);
    }
}

} // namespace

bool NoCrtOutStream::OutputIsUtf16() const
{
    return outputCodePage == Utf16LittleEndianCodePage;
}

void NoCrtOutStream::Write(std::wstring_view text)
{
    if (!TranslatesLineEnds())
    {
        WriteWide(text.data(), text.size());
        return;
    }
    ForEachLine(
        text, [this](std::wstring_view piece) { WriteTranslatedPiece(piece); }, [this] { WriteCodePageLineEnd(); });
}

void NoCrtOutStream::WriteTranslatedPiece(std::wstring_view piece)
{
    if (OutputIsUtf16())
    {
        WriteWide(piece.data(), piece.size());
        return;
    }
    // The Windows call takes its length as an int. The piece is never empty, since ForEachLine
    // skips empty ones; a length of 0 would make the call fail.
    if (piece.size() > static_cast<size_t>(INT_MAX))
    {
        RecordCallFailure(WideCharToMultiByteCall, ERROR_INVALID_PARAMETER);
        return;
    }
    const int length = static_cast<int>(piece.size());
    try
    {
        // The first call only measures; the second must fill exactly that many bytes, or the piece
        // is dropped and the failure recorded.
        const int needed = WideCharToMultiByte(outputCodePage, 0, piece.data(), length, nullptr, 0, nullptr, nullptr);
        if (needed <= 0)
        {
            RecordCallFailure(WideCharToMultiByteCall, GetLastError());
            return;
        }
        std::string converted(static_cast<size_t>(needed), '\0');
        if (WideCharToMultiByte(outputCodePage, 0, piece.data(), length, converted.data(), needed, nullptr, nullptr) !=
            needed)
        {
            RecordCallFailure(WideCharToMultiByteCall, GetLastError());
            return;
        }
        WriteNarrow(converted.data(), converted.size());
    }
    catch (const std::bad_alloc&)
    {
        RecordOutOfMemory();
    }
}

void NoCrtOutStream::WriteCodePageLineEnd()
{
    // In UTF-16 the line end is two wide characters, 4 bytes, and in other code pages it is 2
    // bytes.
    if (OutputIsUtf16())
        WriteWide(WideCrLf, 2);
    else
        WriteNarrow(CrLf, 2);
}

void NoCrtOutStream::Write(std::string_view text)
{
    if (IsWide() || textCodePage != outputCodePage)
    {
        WriteAsWide(text);
        return;
    }
    // Line feeds are found on character boundaries only after conversion.
    if (IsDoubleByteCodePage(textCodePage) && text.find('\n') != text.npos)
    {
        WriteAsWide(text);
        return;
    }
    WriteNarrowTranslated(text);
}

void NoCrtOutStream::WriteNarrowTranslated(std::string_view text)
{
    // Asked separately from TranslatesLineEnds because a derived stream may override it for narrow
    // text alone.
    if (!TranslatesNarrowLineEnds())
    {
        WriteNarrow(text.data(), text.size());
        return;
    }
    ForEachLine(
        text, [this](std::string_view piece) { WriteNarrow(piece.data(), piece.size()); },
        [this] { WriteNarrow(CrLf, 2); });
}

void NoCrtOutStream::WriteAsWide(std::string_view text)
{
    // MultiByteToWideChar fails on a length of 0, so without this an empty write would be recorded
    // as a failure.
    if (text.empty())
        return;
    if (text.size() > static_cast<size_t>(INT_MAX))
    {
        RecordCallFailure(MultiByteToWideCharCall, ERROR_INVALID_PARAMETER);
        return;
    }
    const int length = static_cast<int>(text.size());
    try
    {
        const int needed = MultiByteToWideChar(textCodePage, 0, text.data(), length, nullptr, 0);
        if (needed <= 0)
        {
            RecordCallFailure(MultiByteToWideCharCall, GetLastError());
            return;
        }
        std::wstring converted(static_cast<size_t>(needed), L'\0');
        if (MultiByteToWideChar(textCodePage, 0, text.data(), length, converted.data(), needed) != needed)
        {
            RecordCallFailure(MultiByteToWideCharCall, GetLastError());
            return;
        }
        // The wide overload takes care of line ends and the output code page, so neither is
        // handled here.
        Write(std::wstring_view(converted));
    }
    catch (const std::bad_alloc&)
    {
        RecordOutOfMemory();
    }
}

void NoCrtOutStream::WriteLineEnd()
{
    if (TranslatesLineEnds())
        WriteCodePageLineEnd();
    else
        WriteWide(L"\n", 1);
}
