#pragma once
// The last folder of a location and the location above it, as the installer window reads them: unlike
// SplitPath, a location without a backslash is all parent and has no last folder.
#include <string>
#include <string_view>

struct LocationParts
{
    std::wstring parent; // the text before the last backslash; the whole text when there is none
    std::wstring lastComponent; // the text after the last backslash; empty when there is none
};

// Trailing backslashes are ignored.
LocationParts SplitLocation(std::wstring_view path);
