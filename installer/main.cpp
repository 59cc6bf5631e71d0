// Entry point of the installer.
#include "foundation/StructuredException.h"
#include "installer/InstallationRun.h"
#include "installer/OutermostHandling.h"
#include "winsys/DllSearch.h"

int wmain()
{
    Ravix::RestrictDllSearchToSystemFolder();
    InstallStructuredExceptionTranslator();
    return static_cast<int>(RunWithOutermostHandling(RunInstallation));
}
