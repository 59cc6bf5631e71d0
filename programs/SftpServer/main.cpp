// SftpServer.exe: the SFTP file transfer subsystem.
#include "programs/common/ProgramBanner.h"

int wmain()
{
    return PrintProgramBanner(L"SftpServer.exe");
}
