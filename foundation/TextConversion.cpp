/*
 * Wraps the optional-returning conversions so that a missing result becomes an exception; the
 * UTF-8 pair only fixes the code page.
 */
#include "foundation/TextConversion.h"

#include "foundation/CodePageText.h"
#include "foundation/WException.h"

std::wstring NarrowToWide(std::string_view text, UINT codePage)
{
    std::optional<std::wstring> wide = TryNarrowToWide(text, codePage);
    // Tests for a missing result, not for an empty string.
    if (!wide)
        throw N2WException();
    return std::move(*wide);
}

std::string WideToNarrow(std::wstring_view text, UINT codePage)
{
    std::optional<std::string> narrow = TryWideToNarrow(text, codePage);
    if (!narrow)
        throw W2NException();
    return std::move(*narrow);
}

std::wstring Utf8ToWide(std::string_view text)
{
    return NarrowToWide(text, CP_UTF8);
}

std::string WideToUtf8(std::wstring_view text)
{
    return WideToNarrow(text, CP_UTF8);
}
