#include "programs/TssCfgManip/ServerLifetime.h"

#include <objbase.h>

namespace {
DWORD serverThread = 0;
}

void SetServerThread(DWORD threadId)
{
    serverThread = threadId;
}

void AddServerReference()
{
    CoAddRefServerProcess();
}

void ReleaseServerReference()
{
    // At 0 COM suspends the class objects, so a new activation starts another process.
    if (CoReleaseServerProcess() == 0 && serverThread != 0)
        PostThreadMessageW(serverThread, WM_QUIT, 0, 0);
}
