// pelvars.exe: the server's logon helper.
#include "programs/common/ProgramBanner.h"

int wmain()
{
    return PrintProgramBanner(L"pelvars.exe");
}
