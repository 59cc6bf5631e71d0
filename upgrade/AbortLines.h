#pragma once
// The last lines of a run that the upgrade steps end themselves.
#include <string_view>
#include "foundation/Console.h"

inline constexpr std::wstring_view AbortingLine = L"Aborting...";

// "Aborting..." and an empty line.
inline void PrintAbortLines()
{
    PrintLine(AbortingLine);
    PrintLine();
}
