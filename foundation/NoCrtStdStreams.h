#pragma once
// The process-wide streams on the standard handles, created before the entry point runs.
#include "foundation/NoCrtInStreamHandle.h"
#include "foundation/NoCrtOutStreamHandle.h"

class NoCrtStdOut : public NoCrtOutStreamHandle
{
public:
    NoCrtStdOut();
    static NoCrtStdOut& Stream();
};

class NoCrtStdErr : public NoCrtOutStreamHandle
{
public:
    NoCrtStdErr();
    static NoCrtStdErr& Stream();
};

class NoCrtStdIn : public NoCrtInStreamHandle
{
public:
    NoCrtStdIn();
    static NoCrtStdIn& Stream();
};
