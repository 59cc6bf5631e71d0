/*
 * Starts a program, waits for it up to a time limit and returns its exit code. A failed start or a
 * timeout raises InstallError, the timeout after ending the program.
 */
#include "winsys/RunProcess.h"

#include <vector>

#include "foundation/CallNames.h"
#include "foundation/WException.h"
#include "foundation/WindowsErrorText.h"
#include "winsys/UniqueHandle.h"

DWORD RunProcess(const std::wstring& commandLine, bool inheritHandles, DWORD waitMs)
{
    // CreateProcessW may write into the command line, so it gets a modifiable copy with its own
    // NUL.
    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(L'\0');
    STARTUPINFOW startupInfo{};
    startupInfo.cb = sizeof startupInfo;
    PROCESS_INFORMATION processInformation{};
    if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, inheritHandles, 0, nullptr, nullptr, &startupInfo,
                        &processInformation))
        throw InstallError(FailedCallText(CreateProcessWCall) + WindowsErrorText(GetLastError()));
    // Owns the returned handles from here on, so the throw below closes them too.
    const Ravix::UniqueProcessInformation started(processInformation);

    if (WaitForSingleObject(started.process.get(), waitMs) == WAIT_TIMEOUT)
    {
        TerminateProcess(started.process.get(), UnreadableExitCode);
        throw InstallError(std::wstring(ProgramTimedOut) + commandLine);
    }
    DWORD code = 0;
    // STILL_ACTIVE can remain if the wait itself failed; the program is then ended and
    // UnreadableExitCode returned. A program that exits with that same number, 259, is reported
    // likewise.
    if (!GetExitCodeProcess(started.process.get(), &code) || code == STILL_ACTIVE)
    {
        TerminateProcess(started.process.get(), 0);
        code = UnreadableExitCode;
    }
    return code;
}
