// uninst.exe: removes a site by executing the command list stored with its uninstall entry.
//   uninst "<uninstall key name>" [-unat] [-result=<mapping>] [-done=<event>] [-reinstall] [-skipUnregSvc]
// The exit code is the result; with bit 0 set the result follows through the inherited mapping and event.
#include "foundation/StructuredException.h"
#include "winsys/DllSearch.h"
#include "programs/uninst/UninstallProgram.h"

int wmain(int argc, wchar_t** argv)
{
    Ravix::RestrictDllSearchToSystemFolder();
    InstallStructuredExceptionTranslator();
    return static_cast<int>(RunUninstallProgram(argc, argv));
}
