#pragma once
// Printing to the standard output stream.
#include <string_view>

// Writes the text to NoCrtStdOut.
void Print(std::wstring_view text);
// Writes the text, then the stream's line end.
void PrintLine(std::wstring_view text = {});
