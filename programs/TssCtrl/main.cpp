// TssCtrl.exe: the site's control panel.
#include "programs/common/ProgramBanner.h"

int wmain()
{
    return PrintProgramBanner(L"TssCtrl.exe");
}
