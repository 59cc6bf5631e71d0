/*
 * Waits for a kernel object in the constructor and keeps the raw result. Only WAIT_FAILED is
 * recorded as an error; a time-out or an abandoned mutex is not, so callers must look at
 * waitResult.
 */
#pragma once
// Waiting for a kernel object.
#include "foundation/CallNames.h"
#include "winsys/BaseException.h"
#include "winsys/WinApiBase.h"

namespace Ravix {
class WaitException : public BaseExceptionEx<DWORD>
{
public:
    using BaseExceptionEx::BaseExceptionEx;
};

template <int Throwing> class CWait : public CWinApiBase<Throwing>
{
public:
    CWait(HANDLE object, DWORD milliseconds)
    {
        waitResult = WaitForSingleObjectEx(object, milliseconds, FALSE);
        if (waitResult == WAIT_FAILED)
            this->template SetFailure<WaitException>(WaitForSingleObjectExCall, GetLastError());
    }

    DWORD waitResult = WAIT_FAILED;
};
} // namespace Ravix
