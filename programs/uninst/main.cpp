// uninst.exe: the site's uninstaller.
#include "programs/common/ProgramBanner.h"

int wmain()
{
    return PrintProgramBanner(L"uninst.exe");
}
