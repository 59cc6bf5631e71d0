/*
 * Streams text into a rich edit. SetRichText settles the format, prepares a narrow copy for RTF or
 * a wide one for plain text, and sends EM_STREAMIN; the control then calls RichEdit_StreamCallback
 * repeatedly, and StreamIn hands out the next piece. The RichTextStream cookie carries the
 * position between calls and brings an exception back to SetRichText, which raises it again.
 */
#include "ui/RichText.h"

#include <algorithm>
#include <cstring>

#include "foundation/TextConversion.h"
#include "foundation/WException.h"

namespace {
constexpr std::wstring_view NoTextWhileStreaming =
    L"RichEdit_StreamCallback(): both m_pTextN and m_pTextW are null while streaming in";

bool StartsWith(std::wstring_view text, std::wstring_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}
} // namespace

UINT DetectRichTextFormat(std::wstring_view text)
{
    // The short header includes its space, so it does not match "{\rtf"; both prefixes have to be
    // tested.
    return StartsWith(text, ShortRtfHeaderW) || StartsWith(text, RtfHeaderW) ? SF_RTF : SF_TEXT;
}

std::string RtfBytes(std::wstring_view text)
{
    std::string bytes = WideToNarrow(text, CP_ACP);
    // For example, "{\r \b x}" becomes "{\rtf \b x}"; text that already has the full header stays
    // as it is.
    if (bytes.compare(0, ShortRtfHeader.size(), ShortRtfHeader) == 0)
        bytes.replace(0, ShortRtfHeader.size(), ExpandedRtfHeader);
    return bytes;
}

namespace {
void StreamIn(RichTextStream& stream, LPBYTE buffer, LONG size, LONG* transferred)
{
    const BYTE* source;
    size_t remaining;
    if (stream.textN)
    {
        source = reinterpret_cast<const BYTE*>(stream.textN->data());
        remaining = stream.textN->size() - stream.consumed;
    }
    else if (stream.textW)
    {
        source = reinterpret_cast<const BYTE*>(stream.textW->data());
        remaining = stream.textW->size() * sizeof(wchar_t) - stream.consumed;
    }
    else
        throw WStrException(std::wstring(NoTextWhileStreaming));
    size_t count = std::min(remaining, static_cast<size_t>(std::max<LONG>(size, 0)));
    // Wide text is handed out in whole characters: with room for 4095 bytes, 4094 are copied. Once
    // nothing remains the count is 0, which ends the stream.
    if (stream.textW && !stream.textN)
        count &= ~size_t(1);
    std::memcpy(buffer, source + stream.consumed, count);
    stream.consumed += count;
    *transferred = static_cast<LONG>(count);
}
} // namespace

DWORD CALLBACK RichEdit_StreamCallback(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* transferred)
{
    auto& stream = *reinterpret_cast<RichTextStream*>(cookie);
    *transferred = 0;
    try
    {
        StreamIn(stream, buffer, size, transferred);
        return 0;
    }
    catch (...)
    {
        stream.failure = std::current_exception();
        return 1;
    }
}

LRESULT SetRichText(HWND richEdit, std::wstring_view text, UINT format)
{
    if (format == 0)
        format = DetectRichTextFormat(text);
    std::string narrow;
    std::wstring wide;
    RichTextStream stream;
    if (format & SF_RTF)
    {
        narrow = RtfBytes(text);
        stream.textN = &narrow;
    }
    else
    {
        wide.assign(text);
        stream.textW = &wide;
        format |= SF_UNICODE;
    }
    // The cookie points at locals, which is enough because SendMessageW returns after the last
    // callback.
    EDITSTREAM editStream{reinterpret_cast<DWORD_PTR>(&stream), 0, &RichEdit_StreamCallback};
    const LRESULT read = SendMessageW(richEdit, EM_STREAMIN, format, reinterpret_cast<LPARAM>(&editStream));
    if (stream.failure)
        std::rethrow_exception(stream.failure);
    const LRESULT firstVisible = SendMessageW(richEdit, EM_GETFIRSTVISIBLELINE, 0, 0);
    SendMessageW(richEdit, EM_LINESCROLL, 0, -firstVisible);
    return read;
}
