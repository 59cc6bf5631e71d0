// Entry point of the installer.
#include "foundation/StructuredException.h"
#include "installer/InstallationRun.h"
#include "installer/OutermostHandling.h"

int wmain()
{
    InstallStructuredExceptionTranslator();
    return static_cast<int>(RunWithOutermostHandling(RunInstallation));
}
