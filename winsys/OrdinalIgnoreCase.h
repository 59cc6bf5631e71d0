#pragma once
// Text compared as Windows compares registry key, file and object names: code unit by code unit after the
// system's upper-case table, the same for every locale (so "Köln" and "KÖLN" are one name, and no language's
// casing rules apply).
#include <string_view>

namespace Ravix {

bool EqualOrdinalIgnoreCase(std::wstring_view a, std::wstring_view b);
bool StartsWithOrdinalIgnoreCase(std::wstring_view text, std::wstring_view prefix);

} // namespace Ravix
