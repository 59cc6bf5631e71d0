/*
 * Finds the running processes of one executable file and either ends them or waits for them to
 * finish. Both public functions pass ForEachProcessOf a callback and the access rights it needs.
 * The walk follows a single snapshot, so a process started afterwards is missed, and one that
 * cannot be opened is passed over in silence.
 */
#include "programs/uninst/ProcessEnd.h"

#include <windows.h>

#include <psapi.h>
#include <tlhelp32.h>

#include <cwchar>
#include <memory>
#include <functional>

#include "foundation/CallNames.h"
#include "foundation/WException.h"
#include "winsys/UniqueHandle.h"

namespace {

constexpr DWORD EndWaitMs = 10000;
constexpr UINT EndedByUninstaller = 1;

std::wstring ExecutableOf(HANDLE process)
{
    wchar_t buffer[MAX_PATH * 2];
    const DWORD length = GetModuleFileNameExW(process, nullptr, buffer, MAX_PATH * 2);
    // On failure the length is 0, and the empty text matches no real path.
    return std::wstring(buffer, length);
}

bool SamePath(const std::wstring& a, const std::wstring& b)
{
    return a.size() == b.size() && _wcsicmp(a.c_str(), b.c_str()) == 0;
}

// Calls use for every other process whose executable is the file at path.
void ForEachProcessOf(const std::wstring& path, DWORD access, const std::function<void(HANDLE)>& use)
{
    const HANDLE snapshotHandle = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshotHandle == INVALID_HANDLE_VALUE)
        throw SystemError(CreateToolhelp32SnapshotCall, GetLastError());
    const Ravix::UniqueHandle snapshot(snapshotHandle);
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry))
    {
        if (entry.th32ProcessID == GetCurrentProcessId())
            continue;
        const Ravix::UniqueHandle process(
            OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | access, FALSE, entry.th32ProcessID));
        // The handle closes at the end of each turn, so the callback must not keep it.
        if (process && SamePath(ExecutableOf(process.get()), path))
            use(process.get());
    }
}

} // namespace

unsigned EndProcessesOf(const std::wstring& path)
{
    unsigned ended = 0;
    ForEachProcessOf(path, PROCESS_TERMINATE | SYNCHRONIZE, [&](HANDLE process) {
        if (TerminateProcess(process, EndedByUninstaller))
        {
            // TerminateProcess returns before the process is gone, hence the wait. The process is
            // counted even if the wait runs out.
            WaitForSingleObject(process, EndWaitMs);
            ++ended;
        }
    });
    return ended;
}

void WaitForProcessesOf(const std::wstring& path, DWORD timeoutMs)
{
    // One deadline covers all the processes: of 5000 ms, a first wait of 3000 leaves 2000 for the
    // next, and later ones are merely polled.
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    ForEachProcessOf(path, SYNCHRONIZE, [&](HANDLE process) {
        const ULONGLONG now = GetTickCount64();
        WaitForSingleObject(process, now < deadline ? static_cast<DWORD>(deadline - now) : 0);
    });
}
