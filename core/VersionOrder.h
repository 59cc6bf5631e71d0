#pragma once
// The order of version texts.
#include <string_view>

// Versions compared as text: code unit by code unit, a prefix being smaller (so "10.00" is less than "6.31").
inline bool VersionLess(std::wstring_view a, std::wstring_view b)
{
    return a.compare(b) < 0;
}
