#pragma once
#include <windows.h>
#include <string_view>

// The first failure of a stream. Streams record failures and never raise them.
class NoCrtIoError
{
public:
    bool Failed() const { return failed; }
    bool OutOfMemory() const { return outOfMemory; }
    bool CallFailed() const { return callFailed; }
    std::wstring_view FailedCall() const { return failedCall; }
    DWORD ErrorCode() const { return errorCode; }

protected:
    void RecordOutOfMemory();
    // callName is a constant text, such as L"WriteFile()".
    void RecordCallFailure(std::wstring_view callName, DWORD code);

private:
    bool failed = false;
    bool outOfMemory = false;
    bool callFailed = false;
    std::wstring_view failedCall;
    DWORD errorCode = 0;
};
