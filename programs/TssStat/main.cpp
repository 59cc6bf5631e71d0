// TssStat.exe: prints the server's status.
#include "programs/common/ProgramBanner.h"

int wmain()
{
    return PrintProgramBanner(L"TssStat.exe");
}
