#pragma once
// Conversions between UTF-16 and code-page text that report a failure as an empty optional. The throwing
// forms (TextConversion.h) and the exceptions' ANSI texts (WException::what) are both built on them.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

// Empty when the text is not valid in the code page.
std::optional<std::wstring> TryNarrowToWide(std::string_view text, UINT codePage = CP_ACP);
// Characters the code page lacks become its default character; empty when the conversion fails.
std::optional<std::string> TryWideToNarrow(std::wstring_view text, UINT codePage = CP_ACP);
