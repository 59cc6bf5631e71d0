/*
 * Joins, splits and classifies paths purely as text: the disk is never consulted, and only the
 * backslash counts as a separator.
 */
#include "winsys/Path.h"

#include <windows.h>

std::wstring JoinPath(std::wstring_view a, std::wstring_view b)
{
    if (a.empty())
        return std::wstring(b);
    if (a.back() == L'\\')
        a.remove_suffix(1);
    // At most one backslash goes from each side, and the separator is added even for an empty b:
    // "C:\a" and "" give "C:\a\".
    if (!b.empty() && b.front() == L'\\')
        b.remove_prefix(1);
    std::wstring joined;
    joined.reserve(a.size() + 1 + b.size());
    joined.append(a).append(1, L'\\').append(b);
    return joined;
}

PathParts SplitPath(std::wstring_view path)
{
    // "C:\a\b\" splits into "C:\a" and "b", while "C:\" becomes "C:" and so has an empty parent.
    while (!path.empty() && path.back() == L'\\')
        path.remove_suffix(1);
    const size_t slash = path.rfind(L'\\');
    if (slash == std::wstring_view::npos)
        return {std::wstring(), std::wstring(path)};
    return {std::wstring(path.substr(0, slash)), std::wstring(path.substr(slash + 1))};
}

bool IsExecutablePath(std::wstring_view path)
{
    constexpr std::wstring_view ExeExtension = L".EXE";
    // Keeps the start of the extension from going below zero; with four characters it is 0, so
    // ".exe" itself counts.
    if (path.size() <= 3)
        return false;
    const std::wstring_view extension = path.substr(path.size() - ExeExtension.size());
    return CompareStringOrdinal(extension.data(), static_cast<int>(extension.size()), ExeExtension.data(),
                                static_cast<int>(ExeExtension.size()), TRUE) == CSTR_EQUAL;
}

namespace {
bool IsDriveLetter(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}
} // namespace

bool IsFullyQualifiedPath(std::wstring_view path)
{
    if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == L':' && path[2] == L'\\')
        return true;
    return path.size() > 2 && path.substr(0, 2) == L"\\\\" && path[2] != L'\\';
}

bool IsRootPath(std::wstring_view path)
{
    while (!path.empty() && path.back() == L'\\')
        path.remove_suffix(1);
    if (path.size() == 2 && IsDriveLetter(path[0]) && path[1] == L':')
        return true;
    if (path.substr(0, 2) != L"\\\\")
        return false;
    const std::wstring_view share = path.substr(2);
    const size_t separator = share.find(L'\\');
    // "server\share" has one separator and is a root; "server\share\x" has a second one and is
    // not.
    return separator == std::wstring_view::npos || share.find(L'\\', separator + 1) == std::wstring_view::npos;
}
