// TnSshServer.exe: the server, run as the site's Windows service.
#include "programs/common/ProgramBanner.h"

int wmain()
{
    return PrintProgramBanner(L"TnSshServer.exe");
}
