// ScpServer.exe: the SCP file transfer subsystem.
#include "programs/common/ProgramBanner.h"

int wmain()
{
    return PrintProgramBanner(L"ScpServer.exe");
}
