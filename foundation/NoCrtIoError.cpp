/*
 * Both recorders return early once a failure is held, so later ones cannot overwrite its details.
 */
#include "foundation/NoCrtIoError.h"

void NoCrtIoError::RecordOutOfMemory()
{
    if (failed)
        return;
    failed = true;
    outOfMemory = true;
}

void NoCrtIoError::RecordCallFailure(std::wstring_view callName, DWORD code)
{
    if (failed)
        return;
    failed = true;
    callFailed = true;
    failedCall = callName;
    errorCode = code;
}
