// The life of the COM server process: it serves while objects or locks of its class factory exist, and its
// message loop ends when the last of them goes.
#pragma once

#include <windows.h>

// Names the thread whose message loop serves the class; it ends when the count of references returns to 0.
void SetServerThread(DWORD threadId);

// An object or a factory lock comes (CoAddRefServerProcess) or goes (CoReleaseServerProcess).
void AddServerReference();
void ReleaseServerReference();
