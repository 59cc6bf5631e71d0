#pragma once
// Path texts as stored in "PendingFileRenameOperations".
#include <windows.h>

#include <string>
#include <string_view>

namespace Ravix
{
// Prefix of the NT paths Windows stores there.
constexpr std::wstring_view NtPathPrefix = L"\\??\\";
// Prefix of long Win32 paths.
constexpr std::wstring_view LongPathPrefix = L"\\\\?\\";

inline std::wstring_view WithoutPrefix(std::wstring_view text, std::wstring_view prefix)
{
    if (text.substr(0, prefix.size()) == prefix)
        text.remove_prefix(prefix.size());
    return text;
}

// Paths are compared without regard to letter case, as the file system does.
inline bool PathsEqual(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    std::wstring upperA(a), upperB(b);
    CharUpperBuffW(upperA.data(), DWORD(upperA.size()));
    CharUpperBuffW(upperB.data(), DWORD(upperB.size()));
    return upperA == upperB;
}
}
