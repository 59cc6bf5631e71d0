// velso.exe: the server's session helper.
#include "programs/common/ProgramBanner.h"

int wmain()
{
    return PrintProgramBanner(L"velso.exe");
}
