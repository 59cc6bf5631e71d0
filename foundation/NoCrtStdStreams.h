#pragma once
// The process-wide stream on the standard output handle, created before the entry point runs.
#include "foundation/NoCrtOutStreamHandle.h"

class NoCrtStdOut : public NoCrtOutStreamHandle
{
public:
    NoCrtStdOut();
    static NoCrtStdOut& Stream();
};
