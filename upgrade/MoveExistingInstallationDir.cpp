#include "upgrade/MoveExistingInstallationDir.h"

#include <windows.h>
#include <string>

#include "foundation/CallNames.h"
#include "foundation/Console.h"
#include "foundation/WException.h"
#include "winsys/PendingDeleteOperations.h"
#include "core/ExitCodes.h"
#include "core/InstallerState.h"
#include "core/SilentExit.h"
#include "upgrade/AbortLines.h"
#include "upgrade/RenamePrompt.h"
#include "upgrade/RestartContinuation.h"

namespace {
using namespace MoveExistingInstallationDirText;

// Empty on success, otherwise the failure's description.
std::wstring MoveDir(const std::wstring& from, const std::wstring& to, DWORD flags)
{
    if (MoveFileExW(from.c_str(), to.c_str(), flags))
        return {};
    return std::wstring(SystemError(MoveFileExCall, GetLastError()).Description());
}

[[noreturn]] void Abort()
{
    PrintAbortLines();
    throw SilentExit{ExitCode::RenameExistingDirRejected};
}

// The user's choice of Reboot Windows: Windows moves the directory at the restart, and the installer runs
// again afterwards.
[[noreturn]] void MoveAtRestart(const std::wstring& from, const std::wstring& to, std::wstring_view siteName,
                                const std::wstring& lastFailure)
{
    if (!MoveDir(from, to, MOVEFILE_DELAY_UNTIL_REBOOT).empty())
    {
        PrintLine(UnableToSchedule);
        PrintLine(lastFailure);
        Abort();
    }
    if (!RunningInstallerPath().empty() && !RegisterContinuation(siteName, false))
    {
        MessageBoxW(nullptr, std::wstring(AutostartText).c_str(), std::wstring(AutostartCaption).c_str(),
                    MB_ICONWARNING);
        Abort();
    }
    RestartWindows();
    throw SilentExit{ExitCode::RenameExistingDirRejected};
}

// Interactive: asks until a retry succeeds (returns), or ends the run.
void AskUntilMoved(const std::wstring& from, const std::wstring& to, std::wstring_view siteName, std::wstring failure)
{
    for (;;)
    {
        switch (AskAfterFailedRename(failure))
        {
        case RenamePromptAnswer::Retry:
            failure = MoveDir(from, to, MOVEFILE_WRITE_THROUGH);
            if (failure.empty())
                return;
            break;
        case RenamePromptAnswer::RebootWindows:
            MoveAtRestart(from, to, siteName, failure);
        default:
            Abort();
        }
    }
}

// Pending file operations that still name the old directory follow it. A value that needs no change is
// no failure.
void RetargetPendingOperations(const std::wstring& from, const std::wstring& to)
{
    Ravix::ModifyPendingDeleteOperations editor(from, to);
    try
    {
        editor.Run();
    }
    catch (const WException&)
    {
        PrintLine(RetargetFailed);
    }
}
} // namespace

void MoveExistingInstallationDir(std::wstring_view siteName)
{
    const InstallerStateFields& state = InstallerState();
    const std::wstring from = state.renameExistingDir;
    const std::wstring to = state.installDir;
    if (from.empty())
        return;
    // The previous uninstaller removed the folder, which held nothing it did not create: nothing to move.
    if (GetFileAttributesW(from.c_str()) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND)
        return;
    PrintLine(std::wstring(MovingFrom) + from);
    PrintLine(std::wstring(MovingTo) + to + std::wstring(MovingToEnd));

    const std::wstring failure = MoveDir(from, to, MOVEFILE_WRITE_THROUGH);
    if (!failure.empty())
    {
        if (!state.interactive)
        {
            PrintLine(Unable);
            PrintLine(failure);
            PrintLine(RestartHint);
            Abort();
        }
        AskUntilMoved(from, to, siteName, failure);
    }
    RetargetPendingOperations(from, to);
}
