#include "foundation/NoCrtStdStreams.h"

NoCrtStdOut::NoCrtStdOut() : NoCrtOutStreamHandle(GetStdHandle(STD_OUTPUT_HANDLE), false, GetACP(), GetACP()) {}

NoCrtStdErr::NoCrtStdErr() : NoCrtOutStreamHandle(GetStdHandle(STD_ERROR_HANDLE), false, GetACP(), GetACP()) {}

NoCrtStdIn::NoCrtStdIn() : NoCrtInStreamHandle(GetStdHandle(STD_INPUT_HANDLE), false, GetACP(), GetACP()) {}

namespace {

// Constructed ahead of other static objects, so their constructors may print.
NoCrtStdOut g_stdOut __attribute__((init_priority(200)));
NoCrtStdErr g_stdErr __attribute__((init_priority(200)));
NoCrtStdIn g_stdIn __attribute__((init_priority(200)));

} // namespace

NoCrtStdOut& NoCrtStdOut::Stream() { return g_stdOut; }
NoCrtStdErr& NoCrtStdErr::Stream() { return g_stdErr; }
NoCrtStdIn& NoCrtStdIn::Stream() { return g_stdIn; }
