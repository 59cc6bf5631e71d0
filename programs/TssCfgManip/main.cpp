// TssCfgManip.exe: the configuration tool's command line and COM server.
#include "programs/common/ProgramBanner.h"

int wmain()
{
    return PrintProgramBanner(L"TssCfgManip.exe");
}
