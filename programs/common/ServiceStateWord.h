// The word the programs use for a service state.
#pragma once

#include <windows.h>

#include <string_view>

// "stopped", "running", ... for the SERVICE_* states; empty for any other value.
inline std::wstring_view ServiceStateWord(DWORD state)
{
    switch (state)
    {
    case SERVICE_STOPPED:
        return L"stopped";
    case SERVICE_START_PENDING:
        return L"starting";
    case SERVICE_STOP_PENDING:
        return L"stopping";
    case SERVICE_RUNNING:
        return L"running";
    case SERVICE_CONTINUE_PENDING:
        return L"continuing";
    case SERVICE_PAUSE_PENDING:
        return L"pausing";
    case SERVICE_PAUSED:
        return L"paused";
    }
    return {};
}
