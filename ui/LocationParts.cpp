/*
 * Splits a path at its last backslash after dropping trailing ones: "a\b\" gives "a" and "b", and
 * a path of backslashes alone gives two empty parts.
 */
#include "ui/LocationParts.h"

LocationParts SplitLocation(std::wstring_view path)
{
    const size_t end = path.find_last_not_of(L'\\');
    if (end == std::wstring_view::npos)
        return {};
    const std::wstring_view trimmed = path.substr(0, end + 1);
    const size_t separator = trimmed.rfind(L'\\');
    if (separator == std::wstring_view::npos)
        return {std::wstring(trimmed), {}};
    return {std::wstring(trimmed.substr(0, separator)), std::wstring(trimmed.substr(separator + 1))};
}
