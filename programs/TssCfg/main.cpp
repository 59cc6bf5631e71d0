// TssCfg.exe: the configuration tool.
#include "programs/common/ProgramBanner.h"

int wmain()
{
    return PrintProgramBanner(L"TssCfg.exe");
}
