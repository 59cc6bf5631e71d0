/*
 * Imitates a restart from inside the running process, or ends the process with an exit code that
 * asks for a real one. The in-process way runs wineboot for the restart, brings the Lsa subkeys
 * into line with the listed packages, then runs wineboot again for the logon. What one call leaves
 * for the next is a marker value in the registry, which tells the subkeys made here from the
 * others. After a real restart, an environment variable tells the new process which phase it is
 * in.
 */
#include "testsupport/Restart.h"

#include "testsupport/MachineRead.h"
#include "testsupport/ProcessRunner.h"
#include "testsupport/ScopedHandles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>

namespace testsupport {

namespace {

const wchar_t* const LsaKey = L"SYSTEM\\CurrentControlSet\\Control\\Lsa";
const wchar_t* const AuthenticationPackagesValue = L"Authentication Packages";
// Marks the subkeys this step created, so that it never removes Wine's own.
const wchar_t* const CreatedByRestartValue = L"TnTestRestartStep";

// The list up to its first empty element.
std::vector<std::wstring> ReadMultiString(HKEY key, const wchar_t* name)
{
    std::vector<std::wstring> strings;
    for (const std::wstring& element : MultiStringValue(key, L"", name))
    {
        if (element.empty())
            break;
        strings.push_back(element);
    }
    return strings;
}

// The system directory as Windows sees it (system32 of the 64-bit system in a 64-bit prefix).
std::wstring NativeSystemDir()
{
    wchar_t windows[MAX_PATH];
    const UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    return std::wstring(windows, length) + L"\\system32";
}

// A 32-bit process on a 64-bit system has system32 redirected to the 32-bit directory, so
// redirection is off for this one query and put back at once. A directory with the right name does
// not count.
bool NativeFileExists(const std::wstring& path)
{
    BOOL wow64 = FALSE;
    void* previous = nullptr;
    const bool redirectionOff =
        IsWow64Process(GetCurrentProcess(), &wow64) && wow64 && Wow64DisableWow64FsRedirection(&previous);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (redirectionOff)
        Wow64RevertWow64FsRedirection(previous);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A subkey that cannot be opened counts as not ours, so the cleanup leaves it alone.
bool CreatedByThisStep(HKEY lsa, const std::wstring& subKey)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(lsa, subKey.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return false;
    ScopedKey key(opened);
    return RegQueryValueExW(key.get(), CreatedByRestartValue, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

// Case is ignored because registry key names ignore it: with "Foo" listed and "foo" as the subkey,
// an exact comparison would have the cleanup delete a key still in use.
bool Contains(const std::vector<std::wstring>& names, const std::wstring& name)
{
    for (const std::wstring& n : names)
        if (lstrcmpiW(n.c_str(), name.c_str()) == 0)
            return true;
    return false;
}

} // namespace

std::vector<std::wstring> RegisterListedLsaPackages()
{
    HKEY opened = nullptr;
    const LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, LsaKey, 0, KEY_READ | KEY_WRITE | KEY_WOW64_64KEY, &opened);
    if (rc != ERROR_SUCCESS)
        throw std::runtime_error("RegisterListedLsaPackages: cannot open the Lsa key, error " + std::to_string(rc));
    ScopedKey lsa(opened);

    std::vector<std::wstring> loadable;
    for (const std::wstring& name : ReadMultiString(lsa.get(), AuthenticationPackagesValue))
        if (!name.empty() && NativeFileExists(NativeSystemDir() + L"\\" + name + L".dll"))
            loadable.push_back(name);

    // Both tests must hold before a subkey goes: its package is no longer loadable and it carries
    // the marker.
    for (const std::wstring& subKey : SubkeyNames(lsa.get()))
        if (!Contains(loadable, subKey) && CreatedByThisStep(lsa.get(), subKey))
            RegDeleteTreeW(lsa.get(), subKey.c_str());

    std::vector<std::wstring> registered;
    for (const std::wstring& name : loadable)
    {
        HKEY created = nullptr;
        DWORD disposition = 0;
        if (RegCreateKeyExW(lsa.get(), name.c_str(), 0, nullptr, 0, KEY_WRITE | KEY_WOW64_64KEY, nullptr, &created,
                            &disposition) != ERROR_SUCCESS)
            continue;
        ScopedKey key(created);
        // A key that was there already is neither marked nor returned; marking it would let a
        // later cleanup delete one of Wine's own. If "a" exists and "b" does not, only "b" is
        // returned. A name listed twice is returned once, since its second turn finds the key.
        if (disposition == REG_CREATED_NEW_KEY)
        {
            const DWORD one = 1;
            RegSetValueExW(key.get(), CreatedByRestartValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one),
                           sizeof(one));
            registered.push_back(name);
        }
    }
    return registered;
}

// Wine's wineboot of the system's own bitness, as a restart runs it.
static std::wstring WinebootPath()
{
    wchar_t windows[MAX_PATH];
    const UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    BOOL wow64 = FALSE;
    const bool underWow64 = IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
    // Under WOW64 the 64-bit directory is reachable only by the alias sysnative; system32 would
    // lead to the 32-bit wineboot.
    return std::wstring(windows, length) + (underWow64 ? L"\\sysnative" : L"\\system32") + L"\\wineboot.exe";
}

RestartResult SimulateRestart(bool withLogon)
{
    RestartResult result;
    // "-r": the restart alone (pending file operations, RunOnce); then LSA loads its packages; a plain
    // wineboot afterwards is the logon (Run keys; nothing is pending any more).
    const std::wstring wineboot = QuoteArgument(WinebootPath());
    result.winebootExitCode = RunCaptured(wineboot + L" -r").exitCode;
    result.lsaPackagesRegistered = RegisterListedLsaPackages();
    // After a failed restart the logon is skipped and the first exit code is kept; otherwise the
    // logon's code replaces it.
    if (withLogon && result.winebootExitCode == 0)
        result.winebootExitCode = RunCaptured(wineboot).exitCode;
    return result;
}

int RestartPhase()
{
    wchar_t buffer[16];
    const DWORD length = GetEnvironmentVariableW(L"TN_RESTART_PHASE", buffer, 16);
    // The length is 0 when the variable is unset and more than 16 when the value does not fit;
    // both give phase 0. The value "2" has length 1 and gives 2.
    return length && length < 16 ? _wtoi(buffer) : 0;
}

void RequestRestartAndRerun()
{
    // HasFailure knows only the current test, so the count is needed for those that ran before it.
    const bool failed = ::testing::Test::HasFailure() || ::testing::UnitTest::GetInstance()->failed_test_count() > 0;
    if (failed)
        std::printf("restart requested after failures: the run fails whatever the next phase finds\n");
    // ExitProcess does not go through the C runtime's exit, so buffered output could be lost
    // without these flushes. Destructors of the caller's locals do not run either.
    std::fflush(stdout);
    std::fflush(stderr);
    ExitProcess(failed ? RestartRequestedAfterFailuresExitCode : RestartRequestedExitCode);
}

void RequestPowerCutAndRerun()
{
    const bool failed = ::testing::Test::HasFailure() || ::testing::UnitTest::GetInstance()->failed_test_count() > 0;
    // This call does not return, so the power cut is asked for only when nothing has failed.
    if (failed)
        RequestRestartAndRerun();
    std::fflush(stdout);
    std::fflush(stderr);
    ExitProcess(PowerCutRequestedExitCode);
}

} // namespace testsupport
