/*
 * Prepares the installer to carry on after a Windows restart, and starts that restart.
 * RegisterContinuation finds the running program, has a copy made of it, builds a command line
 * from the current installer state and writes that to the Run key. RestartWindows registers
 * nothing itself, so a caller that wants a continuation must register it first.
 */
#include "upgrade/RestartContinuation.h"

#include <windows.h>
#include <vector>

#include "foundation/CallNames.h"
#include "foundation/WException.h"
#include "winsys/CommandLineArgument.h"
#include "winsys/RegWrite.h"
#include "winsys/WinSecurityPrivilege.h"
#include "core/InstallerState.h"
#include "core/ProductInfo.h"
#include "core/SiteNames.h"
#include "upgrade/ContinuationCopy.h"

namespace {
void AppendValueOption(std::wstring& commandLine, std::wstring_view option, const std::wstring& value)
{
    // An empty value leaves the option out altogether instead of passing an empty argument.
    if (value.empty())
        return;
    commandLine += L" ";
    commandLine += OptionArgument(option, value, Quoting::Always);
}
} // namespace

std::wstring RunningInstallerPath()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;)
    {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), size);
        if (length == 0)
            return {};
        // A path that does not fit is cut off and the returned length equals the buffer size, so
        // only a smaller length proves that the path is whole. With the first 260 characters, a
        // path of 300 returns 260, and the buffer grows to 520 for the next try.
        if (length < size)
            return std::wstring(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring ContinuationCommandLine(std::wstring_view installerPath, bool withMoveFlag)
{
    const InstallerStateFields& state = InstallerState();
    const TssInstallerStateFields& tssState = TssInstallerState();
    std::wstring commandLine = QuoteArgument(installerPath, Quoting::Always);
    commandLine += RestartContinuationText::ContinuationSwitches;
    commandLine += L" ";
    commandLine += OptionArgument(L"installDir", state.installDir, Quoting::Always);
    // The flag is false when the move itself was queued for the restart: by the time the
    // continuation runs, the old directory should already have its new name.
    if (withMoveFlag)
        AppendValueOption(commandLine, L"renameExistingDir", state.renameExistingDir);
    if (state.force)
        commandLine += L" -force";
    if (state.abortOnWarningMask != 0)
        commandLine += L" -abortOnWarning=" + std::to_wstring(state.abortOnWarningMask);
    if (state.noRollback)
        commandLine += L" -noRollback";
    AppendValueOption(commandLine, L"keypairs", tssState.keypairsFile);
    AppendValueOption(commandLine, L"settings", tssState.settingsFile);
    AppendValueOption(commandLine, L"siteTypeSettings", tssState.siteTypeSettingsFile);
    if (tssState.startService)
        commandLine += L" -startService";
    if (tssState.startControlPanel)
        commandLine += L" -startTssCtrl";
    return commandLine;
}

bool RegisterContinuation(std::wstring_view siteName, bool withMoveFlag)
{
    const std::wstring runningInstaller = RunningInstallerPath();
    if (runningInstaller.empty())
        return false;
    // Until Keep is called, leaving this function removes a newly made copy again. Keep therefore
    // comes last, once the Run value that names the copy has been written.
    ContinuationCopy copy(runningInstaller);
    if (copy.Path().empty())
        return false;
    const Ravix::CRegWrite<0, 0> write(InstallerRunKeyPath, InstallerRunValueName(siteName),
                                       ContinuationCommandLine(copy.Path(), withMoveFlag));
    if (!write.Succeeded())
        return false;
    copy.Keep();
    return true;
}

void RestartWindows()
{
    // ExitWindowsEx needs the shutdown privilege enabled in the process token, where it is
    // normally present but disabled.
    PrivilegeUse shutdown(ShutdownPrivilege());
    shutdown.Enable();
    // Success means only that the restart has been started. The call returns at once, so the
    // caller still has to end the run.
    if (ExitWindowsEx(EWX_REBOOT, SHTDN_REASON_MINOR_UPGRADE))
        return;
    const SystemError failure(ExitWindowsExCall, GetLastError());
    const std::wstring text = std::wstring(RestartContinuationText::RestartFailedText) +
                              std::wstring(failure.Description()) +
                              std::wstring(RestartContinuationText::RestartFailedTextEnd);
    MessageBoxW(nullptr, text.c_str(), std::wstring(RestartContinuationText::RestartFailedCaption).c_str(),
                MB_ICONSTOP);
}
