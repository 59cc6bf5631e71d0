// tnPwd.exe: the password cache tool.
#include "programs/common/ProgramBanner.h"

int wmain()
{
    return PrintProgramBanner(L"tnPwd.exe");
}
