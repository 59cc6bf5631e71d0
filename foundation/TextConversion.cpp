#include "foundation/TextConversion.h"
#include "foundation/WException.h"
#include <climits>

namespace {

int ToInt(size_t length, bool narrowToWide)
{
    if (length > static_cast<size_t>(INT_MAX))
    {
        if (narrowToWide)
            throw N2WException();
        throw W2NException();
    }
    return static_cast<int>(length);
}

int MultiByteToWide(UINT codePage, DWORD flags, std::string_view text, wchar_t* out, int outLength)
{
    int n = MultiByteToWideChar(codePage, flags, text.data(), ToInt(text.size(), true), out, outLength);
    if (n == 0 && flags != 0 && GetLastError() == ERROR_INVALID_FLAGS)
        n = MultiByteToWideChar(codePage, 0, text.data(), ToInt(text.size(), true), out, outLength);
    return n;
}

} // namespace

std::wstring NarrowToWide(std::string_view text, UINT codePage)
{
    if (text.empty())
        return std::wstring();
    const DWORD flags = MB_ERR_INVALID_CHARS;
    int length = MultiByteToWide(codePage, flags, text, nullptr, 0);
    if (length <= 0)
        throw N2WException();
    std::wstring result(static_cast<size_t>(length), L'\0');
    if (MultiByteToWide(codePage, flags, text, result.data(), length) != length)
        throw N2WException();
    return result;
}

std::string WideToNarrow(std::wstring_view text, UINT codePage)
{
    if (text.empty())
        return std::string();
    const int inLength = ToInt(text.size(), false);
    int length = WideCharToMultiByte(codePage, 0, text.data(), inLength, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        throw W2NException();
    std::string result(static_cast<size_t>(length), '\0');
    if (WideCharToMultiByte(codePage, 0, text.data(), inLength, result.data(), length, nullptr, nullptr) != length)
        throw W2NException();
    return result;
}

std::wstring Utf8ToWide(std::string_view text)
{
    return NarrowToWide(text, CP_UTF8);
}

std::string WideToUtf8(std::wstring_view text)
{
    return WideToNarrow(text, CP_UTF8);
}
