#pragma once
// Registry key paths written as text: a root name, a backslash, the subkey path ("HKLM\\SOFTWARE\\X").
#include <windows.h>
#include <string>
#include <string_view>

namespace Ravix {

struct RootName
{
    const wchar_t* name;
    HKEY key;
};

// Root names and their keys; only HKCU and HKLM have short forms.
extern const RootName RootNameTable[9];

// The root of that name (ASCII letter case ignored, whole name only); null when the name is unknown.
HKEY RootKeyFromName(std::wstring_view rootName);

struct KeyPathParts
{
    HKEY root; // null for an unknown root name
    std::wstring subKey; // empty when the path names the root itself
};

KeyPathParts SplitKeyPath(std::wstring_view keyPath);

} // namespace Ravix
