#pragma once
// Texts of common error codes for systems that have no message for them.
#include <windows.h>
#include <string_view>

// Empty when the code is not in the table.
std::wstring_view BuiltInErrorText(DWORD code);
