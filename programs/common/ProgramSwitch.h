// Switches on the command lines of the package's programs: "-name", "/name" or "-name=value".
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

struct ProgramSwitch
{
    std::wstring name; // without the leading "-" or "/"
    std::optional<std::wstring> value; // the text after the first "=", when there is one
};

// The switch an argument holds; nothing for an argument that does not begin with "-" or "/".
std::optional<ProgramSwitch> ParseSwitch(std::wstring_view argument);

// Whether the switch has this name, compared without regard to letter case.
bool SwitchIs(const ProgramSwitch& programSwitch, std::wstring_view name);

// A handle value written as hexadecimal digits without prefix, the way a parent passes an inherited
// handle. Nothing when the text is empty, holds anything else or is too long for a handle.
std::optional<HANDLE> ParseHandleValue(std::wstring_view text);

// The handle value in upper-case hexadecimal without prefix and without leading zeros.
std::wstring HandleValueText(HANDLE handle);
