#pragma once
// Which site ids can become part of a folder name, a service name and a registry key name unchanged.
#include <cstddef>
#include <string_view>

inline constexpr size_t MaxSiteIdLength = 64;

// True when id is 1 to MaxSiteIdLength characters long, holds no control character and none of
// \ / : * ? " < > |, neither begins nor ends with a space or a dot, and is not a device name such as CON,
// NUL, COM1 or LPT1 (with or without an extension).
bool IsSafeSiteId(std::wstring_view id);
