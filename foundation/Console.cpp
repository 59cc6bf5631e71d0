/*
 * Writes to the standard output stream first, then passes the same text to one optional receiver,
 * kept as a plain pointer that must outlive its use.
 */
#include "foundation/Console.h"
#include "foundation/NoCrtStdStreams.h"

namespace {
ConsoleCopy* consoleCopy = nullptr;
} // namespace

void SetConsoleCopy(ConsoleCopy* copy)
{
    consoleCopy = copy;
}

void Print(std::wstring_view text)
{
    NoCrtStdOut::Stream().Write(text);
    if (consoleCopy)
        consoleCopy->Copy(text, false);
}

void PrintLine(std::wstring_view text)
{
    NoCrtStdOut& out = NoCrtStdOut::Stream();
    out.Write(text);
    out.WriteLineEnd();
    if (consoleCopy)
        consoleCopy->Copy(text, true);
}
