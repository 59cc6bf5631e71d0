// Entry point of the installer.
#include "foundation/StructuredException.h"
#include "winsys/DllSearch.h"
#include "winsys/SystemDlls.h"
#include "core/RunLog.h"
#include "installer/InstallationRun.h"
#include "installer/OutermostHandling.h"

namespace {
const Ravix::ThemeLibrary themeLibrary;
} // namespace

int wmain()
{
    Ravix::RestrictDllSearchToSystemFolder();
    InstallStructuredExceptionTranslator();
    const DWORD exitCode = RunWithOutermostHandling(RunInstallation);
    EndRunLog(exitCode);
    return static_cast<int>(exitCode);
}
