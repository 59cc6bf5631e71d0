/*
 * Asks for the length, then fetches the text into a buffer of that size plus a few spare
 * characters.
 */
#include "ui/WindowText.h"

#include <vector>

namespace {
constexpr size_t SpareCharacters = 4;
}

bool GetWindowTextOf(HWND window, std::wstring& text)
{
    // A length of 0 can mean empty or failed; only an error code cleared beforehand tells them
    // apart.
    SetLastError(0);
    const LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    if (length == 0 && GetLastError() == 0)
    {
        text.clear();
        return true;
    }
    if (length <= 0)
        return false;
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + SpareCharacters, L'\0');
    const LRESULT copied = SendMessageW(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    if (copied <= 0)
        return false;
    text.assign(buffer.data(), static_cast<size_t>(copied));
    return true;
}
