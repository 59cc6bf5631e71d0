#pragma once
// Path texts as stored in "PendingFileRenameOperations".
#include <windows.h>

#include <string>
#include <string_view>

namespace Ravix {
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

// Paths are compared without regard to letter case, as the file system does: two paths are equal when
// their upper-case forms are.
inline std::wstring UpperCasePath(std::wstring_view path)
{
    std::wstring upper(path);
    CharUpperBuffW(upper.data(), DWORD(upper.size()));
    return upper;
}

inline bool PathsEqual(std::wstring_view a, std::wstring_view b)
{
    return a.size() == b.size() && UpperCasePath(a) == UpperCasePath(b);
}

// The forms in which the source of a pending deletion and the path of a file are compared.
inline std::wstring DeletionKeyOfSource(std::wstring_view source)
{
    return UpperCasePath(WithoutPrefix(source, NtPathPrefix));
}
inline std::wstring DeletionKeyOfPath(std::wstring_view path)
{
    return UpperCasePath(WithoutPrefix(path, LongPathPrefix));
}
} // namespace Ravix
