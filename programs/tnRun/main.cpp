// tnRun.exe: starts a program in another account's session.
#include "programs/common/ProgramBanner.h"

int wmain()
{
    return PrintProgramBanner(L"tnRun.exe");
}
