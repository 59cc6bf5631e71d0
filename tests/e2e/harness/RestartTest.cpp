// The restart steps: in-process (pending rename, RunOnce, LSA package subkeys) and a real restart of the
// prefix requested by the test program (processes end; the next phase sees the result).
#include "testsupport/ProcessRunner.h"
#include "testsupport/Restart.h"
#include "testsupport/ScopedHandles.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>

using namespace testsupport;

namespace {

// Checks the harness's restart steps by their visible results: files renamed, registry values and
// subkeys present or gone, processes ended. The first two tests do everything within one process
// and skip themselves once a restart has happened. The last one runs twice: phase 0 prepares the
// state and requests the restart, and phase 1 checks what became of it. Only what is on disk or in
// the registry carries over between the phases.
const wchar_t* const LsaKey = L"SYSTEM\\CurrentControlSet\\Control\\Lsa";
const wchar_t* const SessionManagerKey = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
// A fixed path rather than a TempDir, because phase 1 runs in a new process and has to find the
// folder that phase 0 made.
const wchar_t* const StateFolder = L"C:\\tn-harness-restart";

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool ValueExists(const wchar_t* subKey, const wchar_t* name)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey, 0, KEY_READ | KEY_WOW64_64KEY, &opened) != ERROR_SUCCESS)
        return false;
    ScopedKey key(opened);
    // With all the output pointers null the query only tells whether the value exists; its type
    // and size do not matter.
    return RegQueryValueExW(key.get(), name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool KeyExists(const std::wstring& subKey)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &opened) != ERROR_SUCCESS)
        return false;
    RegCloseKey(opened);
    return true;
}

// The caller passes the complete REG_MULTI_SZ data, with a null after each string and one more at
// the end; nothing is added here. A failed ASSERT leaves only this helper, and the calling test
// goes on with the failure recorded.
void SetAuthenticationPackages(const std::wstring& multiString)
{
    HKEY opened = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, LsaKey, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, &opened), ERROR_SUCCESS);
    ScopedKey key(opened);
    ASSERT_EQ(RegSetValueExW(key.get(), L"Authentication Packages", 0, REG_MULTI_SZ,
                             reinterpret_cast<const BYTE*>(multiString.data()),
                             static_cast<DWORD>(multiString.size() * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

void SetRunOnce(const wchar_t* name, const std::wstring& command)
{
    HKEY opened = nullptr;
    // SOFTWARE is redirected for 32-bit programs on a 64-bit system, so without KEY_WOW64_64KEY
    // the command would land in the 32-bit RunOnce key.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce", 0, nullptr,
                              0, KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &opened, nullptr),
              ERROR_SUCCESS);
    ScopedKey key(opened);
    ASSERT_EQ(RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                             static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

// The system directory of the system's own bitness, as seen with redirection off.
std::wstring NativeSystemFile(const wchar_t* name)
{
    wchar_t windows[MAX_PATH];
    const UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    BOOL wow64 = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow64);
    // For a 32-bit process on a 64-bit system, system32 is redirected to the 32-bit directory; the
    // sysnative alias reaches the real one and exists only for such processes.
    return std::wstring(windows, length) + (wow64 ? L"\\sysnative\\" : L"\\system32\\") + name;
}

bool ProcessRunning(const wchar_t* imageName)
{
    ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless dwSize is set beforehand, and the loop would then report that
    // nothing is running.
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry))
        if (lstrcmpiW(entry.szExeFile, imageName) == 0)
            return true;
    return false;
}

} // namespace

TEST(HarnessRestart, InProcessRestartPerformsPendingRenameAndRunOnce)
{
    if (RestartPhase() > 0)
        GTEST_SKIP() << "ran before the restart";
    TempDir dir;
    WriteFileBytes(dir.Join(L"old.txt"), "moved");
    ASSERT_TRUE(MoveFileExW(dir.Join(L"old.txt").c_str(), dir.Join(L"new.txt").c_str(), MOVEFILE_DELAY_UNTIL_REBOOT));
    // Shows that the rename really was queued, so that the value's absence after the restart
    // proves it was processed.
    ASSERT_TRUE(ValueExists(SessionManagerKey, L"PendingFileRenameOperations"));
    SetRunOnce(L"TnHarnessProbe", L"cmd /c echo ran> " + dir.Join(L"runonce.txt"));

    const RestartResult result = SimulateRestart(false);
    EXPECT_EQ(result.winebootExitCode, 0u);
    EXPECT_FALSE(Exists(dir.Join(L"old.txt")));
    EXPECT_TRUE(Exists(dir.Join(L"new.txt")));
    EXPECT_FALSE(ValueExists(SessionManagerKey, L"PendingFileRenameOperations"));
    EXPECT_TRUE(Exists(dir.Join(L"runonce.txt")));
}

TEST(HarnessRestart, LsaPackagesListedWithTheirDllGetWinesSubkey)
{
    if (RestartPhase() > 0)
        GTEST_SKIP() << "ran before the restart";
    const std::wstring dll = NativeSystemFile(L"TnHarnessLsa.dll");
    // The content is no real DLL: a listed package counts as present by its file alone.
    // TnHarnessMissing is listed too but gets no file, and so must get no subkey.
    WriteFileBytes(dll, "not loaded by this test");
    const std::wstring subKey = std::wstring(LsaKey) + L"\\TnHarnessLsa";
    const std::wstring missingSubKey = std::wstring(LsaKey) + L"\\TnHarnessMissing";

    // The explicit length is needed because construction from a plain pointer stops at the first
    // null. It counts 7 + 13 + 17 characters for the three names with their nulls, plus the final
    // null: 38.
    SetAuthenticationPackages(std::wstring(L"msv1_0\0TnHarnessLsa\0TnHarnessMissing\0\0", 38));
    EXPECT_EQ(RegisterListedLsaPackages(), std::vector<std::wstring>{L"TnHarnessLsa"});
    EXPECT_TRUE(KeyExists(subKey));
    EXPECT_FALSE(KeyExists(missingSubKey));
    EXPECT_TRUE(RegisterListedLsaPackages().empty()); // already there

    // Taken off the list: the subkey goes; Wine's own subkeys stay.
    SetAuthenticationPackages(std::wstring(L"msv1_0\0\0", 8));
    RegisterListedLsaPackages();
    EXPECT_FALSE(KeyExists(subKey));
    EXPECT_TRUE(KeyExists(std::wstring(LsaKey) + L"\\MSV1_0"));
    DeleteFileW(dll.c_str());
}

TEST(HarnessRestart, RealRestartEndsProcessesAndPerformsPendingOperations)
{
    const std::wstring folder = StateFolder;
    if (RestartPhase() == 0)
    {
        // A folder left by an earlier run would make CreateDirectoryW fail.
        RemoveTree(folder);
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        WriteFileBytes(folder + L"\\old.txt", "moved");
        ASSERT_TRUE(
            MoveFileExW((folder + L"\\old.txt").c_str(), (folder + L"\\new.txt").c_str(), MOVEFILE_DELAY_UNTIL_REBOOT));
        SetRunOnce(L"TnHarnessRealRestart", L"cmd /c echo ran> " + folder + L"\\runonce.txt");
        // A process that would outlive the test by minutes, had the restart not ended it.
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION started{};
        // CreateProcessW may write to the command line buffer, so it must be a modifiable string
        // and not a literal.
        std::wstring commandLine = L"ping -n 300 127.0.0.1";
        ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                                   nullptr, &startup, &started));
        // Closing the handles does not end the process; ping keeps running for the restart to end.
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
        ASSERT_TRUE(ProcessRunning(L"ping.exe"));
        // Phase 0 must not get past this call: the assertion below accepts only phase 1.
        RequestRestartAndRerun();
    }
    ASSERT_EQ(RestartPhase(), 1);
    EXPECT_FALSE(Exists(folder + L"\\old.txt"));
    EXPECT_TRUE(Exists(folder + L"\\new.txt"));
    EXPECT_TRUE(Exists(folder + L"\\runonce.txt"));
    EXPECT_FALSE(ProcessRunning(L"ping.exe")) << "a process started before the restart survived it";
    RemoveTree(folder);
}
