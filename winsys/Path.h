#pragma once
// Joining and splitting of file-system paths.
#include <string>
#include <string_view>

// a and b with exactly one backslash between them (a trailing backslash of a and a leading one of b collapse).
// An empty a gives b unchanged.
std::wstring JoinPath(std::wstring_view a, std::wstring_view b);

struct PathParts
{
    std::wstring parent; // the text before the last backslash (empty when there is none)
    std::wstring lastComponent; // the text after it
};

// Splits path at its last backslash; trailing backslashes are ignored.
PathParts SplitPath(std::wstring_view path);

// A path longer than three characters ending in ".exe" (any case) is an executable, anything else a DLL.
bool IsExecutablePath(std::wstring_view path);

// "X:\..." or "\\server\share...": a path that no current folder can change. "C:folder", "C:", "\folder" and
// relative paths are not.
bool IsFullyQualifiedPath(std::wstring_view path);

// "X:" or "X:\", "\\server" or "\\server\share", trailing backslashes ignored.
bool IsRootPath(std::wstring_view path);
