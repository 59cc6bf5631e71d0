#include "foundation/NoCrtStdStreams.h"

NoCrtStdOut::NoCrtStdOut() : NoCrtOutStreamHandle(GetStdHandle(STD_OUTPUT_HANDLE), false, GetACP(), GetACP()) {}

namespace {

// Constructed ahead of other static objects, so their constructors may print.
NoCrtStdOut g_stdOut __attribute__((init_priority(200)));

} // namespace

NoCrtStdOut& NoCrtStdOut::Stream()
{
    return g_stdOut;
}
