#include "foundation/Console.h"
#include "foundation/NoCrtStdStreams.h"

void Print(std::wstring_view text)
{
    NoCrtStdOut::Stream().Write(text);
}

void PrintLine(std::wstring_view text)
{
    NoCrtStdOut& out = NoCrtStdOut::Stream();
    out.Write(text);
    out.WriteLineEnd();
}
