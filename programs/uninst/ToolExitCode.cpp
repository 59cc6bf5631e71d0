#include "programs/uninst/ToolExitCode.h"

#include "core/UninstallResult.h"

DWORD ToolExitCodeOf(DWORD result, bool siteInstalled)
{
    using namespace UninstallResult;
    // As the installer reads a result: up to LargestSuccess the site is gone.
    if (result <= LargestSuccess)
        return (result & RestartBits) != 0 ? ToolExitCode::RemovedRestartFinishes : ToolExitCode::Removed;
    if (result & UsageError)
        return ToolExitCode::UsageError;
    if (result & Cancelled)
        return ToolExitCode::Cancelled;
    if (result & SiteBusy)
        return ToolExitCode::SiteBusy;
    if ((result & LoadingFailed) && !siteInstalled)
        return ToolExitCode::NoSuchSite;
    return ToolExitCode::Failed;
}
