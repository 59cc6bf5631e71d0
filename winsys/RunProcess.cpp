#include "winsys/RunProcess.h"

#include <vector>

#include "foundation/WException.h"
#include "foundation/WindowsErrorText.h"

namespace {
constexpr std::wstring_view CreateProcessFailed = L"CreateProcessW() failed: ";

// Closes the process and thread handles of a started program.
class ProcessHandles
{
public:
    explicit ProcessHandles(const PROCESS_INFORMATION& information) : info(information) {}
    ~ProcessHandles()
    {
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
    ProcessHandles(const ProcessHandles&) = delete;
    ProcessHandles& operator=(const ProcessHandles&) = delete;
    HANDLE Process() const { return info.hProcess; }

private:
    PROCESS_INFORMATION info;
};
} // namespace

DWORD RunProcess(const std::wstring& commandLine, bool inheritHandles, DWORD waitMs)
{
    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(L'\0');
    STARTUPINFOW startupInfo{};
    startupInfo.cb = sizeof startupInfo;
    PROCESS_INFORMATION processInformation{};
    if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, inheritHandles, 0, nullptr, nullptr, &startupInfo,
                        &processInformation))
        throw InstallError(std::wstring(CreateProcessFailed) + WindowsErrorText(GetLastError()));
    const ProcessHandles handles(processInformation);

    if (WaitForSingleObject(handles.Process(), waitMs) == WAIT_TIMEOUT)
    {
        TerminateProcess(handles.Process(), UnreadableExitCode);
        throw InstallError(std::wstring(ProgramTimedOut) + commandLine);
    }
    DWORD code = 0;
    if (!GetExitCodeProcess(handles.Process(), &code) || code == STILL_ACTIVE)
    {
        TerminateProcess(handles.Process(), 0);
        code = UnreadableExitCode;
    }
    return code;
}
