/*
 * Compares names by the system's ordinal rule, with an upper-case mapping of both texts as the
 * fallback when the system comparison gives no result.
 */
#include "winsys/OrdinalIgnoreCase.h"

#include <windows.h>

#include <string>

#include "winsys/Kernel32Functions.h"

namespace Ravix {

namespace {

// Before Windows Vista: the upper-case mapping without linguistic casing uses the same system table.
std::wstring UpperCase(std::wstring_view text)
{
    std::wstring upper(text);
    if (!upper.empty())
        LCMapStringW(LOCALE_SYSTEM_DEFAULT, LCMAP_UPPERCASE, text.data(), static_cast<int>(text.size()), upper.data(),
                     static_cast<int>(upper.size()));
    return upper;
}

} // namespace

bool EqualOrdinalIgnoreCase(std::wstring_view a, std::wstring_view b)
{
    // Case mapping here works unit for unit, so texts of different length cannot be equal.
    if (a.size() != b.size())
        return false;
    if (a.empty())
        return true;
    const int result = Kernel32::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                                      static_cast<int>(b.size()), TRUE);
    // Zero means the call failed; a completed comparison returns CSTR_LESS_THAN, CSTR_EQUAL or
    // CSTR_GREATER_THAN, all non-zero.
    if (result != 0)
        return result == CSTR_EQUAL;
    return UpperCase(a) == UpperCase(b);
}

bool StartsWithOrdinalIgnoreCase(std::wstring_view text, std::wstring_view prefix)
{
    return text.size() >= prefix.size() && EqualOrdinalIgnoreCase(text.substr(0, prefix.size()), prefix);
}

} // namespace Ravix
