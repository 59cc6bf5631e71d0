// TssCfgManip.exe: the configuration tool; registers its COM class and initialises a site's configuration.
#include "foundation/StructuredException.h"
#include "winsys/DllSearch.h"
#include "programs/TssCfgManip/CfgManipProgram.h"

int wmain(int argc, wchar_t** argv)
{
    Ravix::RestrictDllSearchToSystemFolder();
    InstallStructuredExceptionTranslator();
    return static_cast<int>(RunCfgManipProgram(argc, argv));
}
