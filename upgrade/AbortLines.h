#pragma once
// The last lines of a run that the upgrade steps end themselves.
#include <string_view>
#include "foundation/Console.h"
#include "core/FailurePolicy.h"

inline constexpr std::wstring_view AbortingLine = L"Aborting...";

// The abort note when there is one, "Aborting..." and an empty line.
inline void PrintAbortLines()
{
    if (!AbortNote().empty())
        PrintLine(AbortNote());
    PrintLine(AbortingLine);
    PrintLine();
}
