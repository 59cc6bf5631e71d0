#pragma once
#include <windows.h>

// Runs action once per process for the state variable; a thread arriving while another runs it waits.
// States: 0 not started, 1 in progress, 2 done.
template <class Action> void InterlockedOnce(volatile LONG& state, Action action)
{
    if (InterlockedCompareExchange(&state, 1, 0) == 0)
    {
        action();
        InterlockedExchange(&state, 2);
        return;
    }
    while (InterlockedCompareExchange(&state, 2, 2) != 2)
        SwitchToThread();
}
