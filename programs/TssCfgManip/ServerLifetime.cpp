#include "programs/TssCfgManip/ServerLifetime.h"

#include "programs/TssCfgManip/LateBoundFunctions.h"

namespace {
DWORD serverThread = 0;
}

void SetServerThread(DWORD threadId)
{
    serverThread = threadId;
}

void AddServerReference()
{
    Com().coAddRefServerProcess();
}

void ReleaseServerReference()
{
    // At 0 COM suspends the class objects, so a new activation starts another process.
    if (Com().coReleaseServerProcess() == 0 && serverThread != 0)
        User().postThreadMessage(serverThread, WM_QUIT, 0, 0);
}
