#pragma once
// Conversions between UTF-16 and code-page text.
#include <windows.h>
#include <string>
#include <string_view>

// Throws N2WException when the text is not valid in the code page.
std::wstring NarrowToWide(std::string_view text, UINT codePage = CP_ACP);
// Throws W2NException; characters the code page lacks become its default character.
std::string WideToNarrow(std::wstring_view text, UINT codePage = CP_ACP);

std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);
