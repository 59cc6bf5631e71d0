/*
 * Converts in two passes: the first call asks for the length, the second fills a string of that
 * size, and a differing count is treated as failure. Lengths are passed explicitly, so embedded
 * zeros survive and no terminator is added to the count.
 */
#include "foundation/CodePageText.h"

#include <climits>

namespace {

bool FitsInt(size_t length)
{
    // The Windows calls take int lengths; a larger size would not survive the cast, and -1 would
    // mean zero-terminated text.
    return length <= static_cast<size_t>(INT_MAX);
}

int MultiByteToWide(UINT codePage, DWORD flags, std::string_view text, wchar_t* out, int outLength)
{
    const int inLength = static_cast<int>(text.size());
    int n = MultiByteToWideChar(codePage, flags, text.data(), inLength, out, outLength);
    // Some code pages (UTF-7, the symbol page) take no flags.
    if (n == 0 && flags != 0 && GetLastError() == ERROR_INVALID_FLAGS)
        n = MultiByteToWideChar(codePage, 0, text.data(), inLength, out, outLength);
    return n;
}

} // namespace

std::optional<std::wstring> TryNarrowToWide(std::string_view text, UINT codePage)
{
    // The conversion call rejects a length of 0, so empty text is answered here.
    if (text.empty())
        return std::wstring();
    if (!FitsInt(text.size()))
        return std::nullopt;
    // Makes invalid bytes fail instead of being replaced: a lone 0xFF in UTF-8 gives nullopt.
    const DWORD flags = MB_ERR_INVALID_CHARS;
    const int length = MultiByteToWide(codePage, flags, text, nullptr, 0);
    if (length <= 0)
        return std::nullopt;
    std::wstring result(static_cast<size_t>(length), L'\0');
    if (MultiByteToWide(codePage, flags, text, result.data(), length) != length)
        return std::nullopt;
    return result;
}

std::optional<std::string> TryWideToNarrow(std::wstring_view text, UINT codePage)
{
    if (text.empty())
        return std::string();
    if (!FitsInt(text.size()))
        return std::nullopt;
    const int inLength = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(codePage, 0, text.data(), inLength, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return std::nullopt;
    std::string result(static_cast<size_t>(length), '\0');
    if (WideCharToMultiByte(codePage, 0, text.data(), inLength, result.data(), length, nullptr, nullptr) != length)
        return std::nullopt;
    return result;
}
