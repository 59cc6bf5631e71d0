// Fault campaigns against the built installer and uninstaller: a process holding a site's lock, the
// uninstaller run as an administrator runs it (no result channel; its working copy ends on its own), runs
// started at the same moment, and the consistency of what sites share.
// Header only: every tests/e2e/faults*/ folder is its own test program and includes it.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/RunJournal.h"
#include "core/UninstallCommands.h"
#include "testsupport/AtOnce.h"
#include "testsupport/MachineSnapshot.h"
#include "tests/e2e/sitelife/SiteMachine.h"

namespace faults {

using namespace sitelife;

// The lock of the site "Tandrel SSH Server - Lab" (its service name in upper case).
inline const std::wstring LabSiteLock = L"Global\\Tandrel-Site-TNSSHSERVER-LAB";
inline constexpr DWORD SiteLockWaitMs = 30000;
// The uninstaller's result bits that these tests look for.
inline constexpr DWORD SiteBusyResult = 0x400000;
inline constexpr DWORD LoadingFailedResult = 0x80000;
inline constexpr DWORD RestartRequiredResult = 0x2;
// The first process's exit code without a result channel, as a deployment tool reads it.
inline constexpr DWORD RemovedCode = 0;
inline constexpr DWORD RemovedRestartFinishesCode = 3010;
inline constexpr DWORD NoSuchSiteCode = 1605;
inline constexpr DWORD SiteBusyCode = 1618;

// tn-mutex-holder owning a named mutex until Release() or the end of the scope, whichever comes first.
class LockHolder
{
public:
    explicit LockHolder(const std::wstring& mutexName)
    {
        const std::wstring id = std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++count_);
        const std::wstring readyName = L"Local\\tn-faults-ready-" + id;
        const std::wstring releaseName = L"Local\\tn-faults-release-" + id;
        ScopedHandle ready(CreateEventW(nullptr, TRUE, FALSE, readyName.c_str()));
        release_.reset(CreateEventW(nullptr, TRUE, FALSE, releaseName.c_str()));
        std::wstring command = testsupport::QuoteArgument(testsupport::TestEnv::TestProgram(L"tn-mutex-holder.exe")) +
                               L" " + mutexName + L" " + releaseName + L" " + readyName;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
            throw std::runtime_error("tn-mutex-holder not started");
        CloseHandle(info.hThread);
        process_.reset(info.hProcess);
        if (WaitForSingleObject(ready.get(), 30000) != WAIT_OBJECT_0)
            throw std::runtime_error("tn-mutex-holder did not take the mutex");
    }
    ~LockHolder()
    {
        Release();
        WaitForSingleObject(process_.get(), 120000);
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    void Release() const { SetEvent(release_.get()); }
    // Ends the holder at once: the mutex is abandoned, as by a killed installer.
    void Kill() const
    {
        TerminateProcess(process_.get(), 99);
        WaitForSingleObject(process_.get(), 30000);
    }

private:
    static inline int count_ = 0;
    ScopedHandle release_;
    ScopedHandle process_;
};

using testsupport::AtOnce;

// Process ids of the uninstaller's working copies (Tandrel-uninst*.exe in the temporary folder) running now.
inline std::vector<DWORD> WorkingCopyIds()
{
    std::vector<DWORD> ids;
    ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry))
        if (_wcsnicmp(entry.szExeFile, L"Tandrel-uninst", 14) == 0)
            ids.push_back(entry.th32ProcessID);
    return ids;
}

// Waits for every working copy running now to end; their exit codes (the results), in no order.
inline std::vector<DWORD> WaitForWorkingCopies()
{
    std::vector<ScopedHandle> copies;
    for (DWORD id : WorkingCopyIds())
        if (HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id))
            copies.emplace_back(process);
    std::vector<DWORD> results;
    for (const ScopedHandle& copy : copies)
    {
        DWORD code = STILL_ACTIVE;
        if (WaitForSingleObject(copy.get(), RunTimeoutMs) == WAIT_OBJECT_0)
            GetExitCodeProcess(copy.get(), &code);
        results.push_back(code);
    }
    return results;
}

// The site's "QuietUninstallString", as an administrator or a deployment tool removes a site: the first
// process hands the work to its working copy and ends once the copy reports, with the code a tool reads.
inline ProcessResult StartUninstallAsAdministrator(const std::wstring& site)
{
    const std::optional<std::wstring> command = UninstallValue(site, L"QuietUninstallString");
    if (!command)
    {
        ProcessResult none;
        none.exitCode = NoSuchSiteCode;
        return none;
    }
    return RunProgram(*command);
}

// What every installed site shares, as it must be with exactly these sites installed.
inline void ExpectSharedStateFor(const std::vector<std::wstring>& installedSites)
{
    const DWORD count = static_cast<DWORD>(installedSites.size());
    EXPECT_EQ(RefCount().value_or(0), count);
    EXPECT_EQ(TnLsaListings(), count > 0 ? 1u : 0u);
    EXPECT_EQ(PathExists(InstalledTnLsaPath()), count > 0);
    for (const std::wstring& site : installedSites)
    {
        SCOPED_TRACE(std::string(site.begin(), site.end()));
        EXPECT_TRUE(UninstallEntryExists(site));
        const std::wstring installDir = UninstallValue(site, L"InstallDir").value_or(L"");
        EXPECT_TRUE(PathExists(installDir + L"\\uninst.exe"));
        EXPECT_TRUE(PathExists(installDir + L"\\TnSshServer.exe"));
        EXPECT_NE(ServiceState(ServiceNameOf(site)), 0u);
    }
}

// The pending file operations that name a path below folder.
inline std::vector<std::wstring> PendingBelow(const std::wstring& folder)
{
    std::vector<std::wstring> found;
    for (const std::wstring& element : testsupport::PendingFileRenameOperations())
    {
        std::wstring path = element.rfind(L"!", 0) == 0 ? element.substr(1) : element;
        if (path.rfind(L"\\??\\", 0) == 0)
            path = path.substr(4);
        if (_wcsnicmp(path.c_str(), folder.c_str(), folder.size()) == 0)
            found.push_back(element);
    }
    return found;
}

inline std::string Utf8(const std::vector<std::wstring>& lines)
{
    std::string text;
    for (const std::wstring& line : lines)
        text += std::string(line.begin(), line.end()) + "\n";
    return text;
}

// Removes the site through its uninstall entry (the installer's way, with the result channel).
inline void RemoveSite(const std::wstring& site)
{
    const std::wstring installDir = UninstallValue(site, L"InstallDir").value_or(L"");
    const UninstallRun removal = RunUninstallEntry(site);
    EXPECT_EQ(removal.result & ~RestartRequiredResult, 0u) << Printable(removal.process);
    EXPECT_TRUE(WaitUntilGone(installDir));
    EXPECT_FALSE(UninstallEntryExists(site));
}

// A point of an installation run, seen from outside in the machine state.
struct RunPoint
{
    const char* name;
    std::function<bool()> reached;
};

inline const std::wstring LabDir()
{
    return ProgramFilesPath() + L"\\" + LabSite;
}

// Whether the site's run journal holds this entry, confirmed (its change complete).
inline bool JournalHoldsConfirmed(const std::wstring& site, std::wstring_view entry)
{
    const std::wstring path = RunJournalKeyPath(ServiceNameOf(site));
    HKEY raw = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &raw) != ERROR_SUCCESS)
        return false;
    const testsupport::ScopedKey key(raw);
    for (DWORD index = 0;; ++index) {
        wchar_t name[64];
        DWORD nameLength = 64;
        wchar_t data[512];
        DWORD size = sizeof data - sizeof(wchar_t);
        DWORD type = 0;
        const LONG result = RegEnumValueW(key.get(), index, name, &nameLength, nullptr, &type,
                                          reinterpret_cast<BYTE*>(data), &size);
        if (result == ERROR_NO_MORE_ITEMS)
            return false;
        if (result != ERROR_SUCCESS || type != REG_SZ)
            continue;
        data[size / sizeof(wchar_t)] = L'\0';
        if (entry == data)
            return true;
    }
}

// The points at which the tests interrupt an installation of the Lab site (the default site being
// installed already, so that "RefCount" starts at 1). "After the authentication package" is once its step is
// complete, its journal entry confirmed: between the count's increase and that confirmation (a few
// instructions) a kill leaves the count one too high.
inline std::vector<RunPoint> LabRunPoints()
{
    return {
        {"during the extraction", [] { return PathExists(LabDir() + L"\\TssCtrl.exe"); }},
        {"after the service registration", [] { return ServiceState(ServiceNameOf(LabSite)) != 0; }},
        {"after the authentication package",
         [] { return RefCount().value_or(0) >= 2 && JournalHoldsConfirmed(LabSite, UninstallCommand::RmTnLsa.opening); }},
        {"after the uninstall entry", [] { return UninstallValue(LabSite, L"UninstallParam").has_value(); }},
    };
}

// The built installer started with the arguments in a job of its own, standard output to NUL.
class StartedInstaller
{
public:
    // program: the built installer, or a test installer (tests/fixtures/testinstallers).
    explicit StartedInstaller(const std::wstring& arguments,
                              const std::wstring& program = testsupport::TestEnv::InstallerPath())
    {
        job_.reset(CreateJobObjectW(nullptr, nullptr));
        std::wstring command = testsupport::QuoteArgument(program) + L" " + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        if (!job_ || !CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE,
                                     CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info))
            throw std::runtime_error("installer not started");
        process_.reset(info.hProcess);
        thread_.reset(info.hThread);
        AssignProcessToJobObject(job_.get(), process_.get());
        ResumeThread(thread_.get());
    }
    ~StartedInstaller() { Kill(); }
    StartedInstaller(const StartedInstaller&) = delete;
    StartedInstaller& operator=(const StartedInstaller&) = delete;

    // Polls until the point is reached (true) or the installer has ended (false).
    bool WaitFor(const RunPoint& point, DWORD timeoutMs = RunTimeoutMs)
    {
        for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs;)
        {
            if (point.reached())
                return true;
            if (WaitForSingleObject(process_.get(), 2) == WAIT_OBJECT_0)
                return point.reached();
        }
        return false;
    }
    bool Ended() const { return WaitForSingleObject(process_.get(), 0) == WAIT_OBJECT_0; }
    // The installer and every process it started end at once, as with TerminateProcess.
    void Kill()
    {
        if (job_)
            TerminateJobObject(job_.get(), 99);
        WaitForSingleObject(process_.get(), 30000);
    }
    // The installer's main thread stops where it is (for a shutdown of the whole prefix).
    void Freeze() { SuspendThread(thread_.get()); }

private:
    ScopedHandle job_, process_, thread_;
};

// What a site's removal may leave that the snapshots differ in: the pending deletions of the uninstaller's
// copies in the temporary folder.
inline const std::vector<std::wstring> AfterRemovalExclusions = {L"*Session Manager : PendingFileRenameOperations*"};

} // namespace faults
