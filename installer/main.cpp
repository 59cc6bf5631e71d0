// Entry point of the installer.
#include "foundation/StructuredException.h"
#include "winsys/DllSearch.h"
#include "core/RunLog.h"
#include "installer/InstallationRun.h"
#include "installer/OutermostHandling.h"

// Restricts DLL loading and installs the exception translator before the run starts, then ends the
// log with the exit code it returns.
int wmain()
{
    Ravix::RestrictDllSearchToSystemFolder();
    InstallStructuredExceptionTranslator();
    const DWORD exitCode = RunWithOutermostHandling(RunInstallation);
    EndRunLog(exitCode);
    return static_cast<int>(exitCode);
}
