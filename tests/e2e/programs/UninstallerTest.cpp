// uninst.exe against sites laid out as an installation leaves them: the command list executed in a safe
// order whatever its order, the result protocol through the exit code or the inherited mapping and event,
// files held open scheduled for restart, and what a reinstallation keeps.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include <shlwapi.h>
#include <tlhelp32.h>

#include "core/ResultChannelLayout.h"
#include "core/SiteNames.h"
#include "core/UninstallCommands.h"
#include "testsupport/MachineRead.h"
#include "testsupport/MachineSnapshot.h"
#include "testsupport/ProcessRunner.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestEnv.h"
#include "testsupport/WindowDriver.h"
#include "ProgramsFixture.h"

using testsupport::MachineSnapshot;
using testsupport::SnapshotAreas;

namespace {

const std::wstring UninstallRoot = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const std::wstring RefCountKey = L"SOFTWARE\\Tandrel\\TnLsa";
const std::wstring SessionManagerKey = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr DWORD ResultPending = 0x1;
constexpr DWORD RestartRequired = 0x2;
constexpr DWORD UsageError = 0x40000;
constexpr DWORD LoadingFailed = 0x80000;
// What a deployment tool reads without a result channel.
constexpr DWORD ToolUsageError = 87;
constexpr DWORD InstallFailure = 1603;
constexpr DWORD NoSuchSite = 1605;
constexpr DWORD SiteBusy = 1618;
constexpr DWORD RemovedRestartFinishes = 3010;

std::wstring Command(const UninstallCommandForm& form, const std::wstring& value = {})
{
    return std::wstring(form.opening) + value + std::wstring(form.closing);
}

// A site with the installed programs, its service and COM class registered, its configuration written,
// a running service and an open control panel, and its uninstall entry.
class InstalledSite : public SiteFolder
{
public:
    explicit InstalledSite(const std::wstring& siteId) : SiteFolder(siteId)
    {
        CreateDirectoryW(Path(L"TermInfo").c_str(), nullptr);
        for (const wchar_t* program :
             {L"uninst.exe", L"TnSshServer.exe", L"TssCfgManip.exe", L"TssCtrl.exe", L"TssStat.exe"})
            Place(program);
        testsupport::WriteFileBytes(Path(L"TermInfo\\vt100"), "terminfo");
        testsupport::WriteFileBytes(Path(L"pelvarh.dir"), "");
        EXPECT_EQ(Run(L"TnSshServer.exe", L"-service"), 0u);
        EXPECT_EQ(Run(L"TssCfgManip.exe", L"/RegServer"), 0u);
        EXPECT_EQ(Run(L"TssCfgManip.exe", L"-install"), 0u);
        WriteNumber(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tandrel\\" + ServiceName(), L"FirstRunFlag", 1);
    }

    std::wstring KeyName() const { return SiteName(); }
    std::wstring EntryKey() const { return UninstallRoot + KeyName(); }

    // The commands in the order the installation run appends them.
    std::vector<std::wstring> InstallerOrder() const
    {
        namespace C = UninstallCommand;
        return {Command(C::Feedback, L"0"),
                Command(C::WorkDir, Dir()),
                Command(C::StopSvc, ServiceName()),
                Command(C::KillProc, Path(L"TssCtrl.exe")),
                Command(C::KillProc, Path(L"TssCfg.exe")),
                Command(C::KillProc, Path(L"TssCfgManip.exe")),
                Command(C::KillProc, Path(L"TssStat.exe")),
                Command(C::ExecUninst, Path(L"TssCtrl.exe")),
                Command(C::DelPelvarhDir, Path(L"pelvarh.dir")),
                Command(C::DelDir, Root()),
                Command(C::DelDir, Dir()),
                Command(C::DelDir, Path(L"TermInfo")),
                Command(C::DelFile, Path(L"uninst.exe")),
                Command(C::DelFile, Path(L"TnSshServer.exe")),
                Command(C::DelFile, Path(L"TssCtrl.exe")),
                Command(C::DelFile, Path(L"TssCfgManip.exe")),
                Command(C::DelFile, Path(L"TssStat.exe")),
                Command(C::DelFile, Path(L"TermInfo\\vt100")),
                Command(C::DelFile, Path(L"pelvarh.dir")),
                Command(C::UnregSvc, Path(L"TnSshServer.exe")),
                Command(C::RmTnLsa),
                Command(C::UnregSvr, Path(L"TssCfgManip.exe")),
                Command(C::DelRegKey, EntryKey())};
    }

    void WriteEntry(const std::vector<std::wstring>& commands) const
    {
        std::wstring list;
        for (const std::wstring& command : commands)
            list += command;
        WriteString(HKEY_LOCAL_MACHINE, EntryKey(), L"UninstallString",
                    L"\"" + Path(L"uninst.exe") + L"\" \"" + KeyName() + L"\"");
        WriteString(HKEY_LOCAL_MACHINE, EntryKey(), L"UninstallParam", list);
    }

    HANDLE StartControlPanel() const
    {
        std::wstring commandLine = L"\"" + Path(L"TssCtrl.exe") + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &process))
            return nullptr;
        CloseHandle(process.hThread);
        for (int i = 0; i < 100 && !FindWindowW(L"#32770", (SiteName() + L" Control Panel").c_str()); ++i)
            Sleep(50);
        return process.hProcess;
    }
};

struct UninstallRun
{
    DWORD exitCode = 0;
    bool reported = false; // the event was signalled
    bool firstEndedBefore = false; // the first process had ended when the event came
    DWORD result = 0;
    std::vector<std::string> lines; // what the uninstaller and its copy printed
    // With the installer's layout: the copy's handle handed on, and whether it had ended when it was looked at.
    HANDLE copyProcess = nullptr;
    bool copyEndedAfterEvent = false;
};

// The mapping as an older installer made it (the result alone) or as this one does (core/ResultChannelLayout.h).
enum class ChannelLayout
{
    ResultOnly,
    Installer
};

// Starts the site's uninstaller as the installer does, with an inherited mapping and event, and waits for
// the result (at most two minutes).
UninstallRun RunWithResultChannel(const std::wstring& uninstaller, const std::wstring& keyName,
                                  const std::wstring& flags, ChannelLayout layout = ChannelLayout::ResultOnly)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const DWORD size = layout == ChannelLayout::Installer ? sizeof(ResultChannelLayout) : 4;
    const testsupport::ScopedHandle mapping(
        CreateFileMappingW(INVALID_HANDLE_VALUE, &inherit, PAGE_READWRITE, 0, size, nullptr));
    if (layout == ChannelLayout::Installer)
    {
        auto* shared = static_cast<ResultChannelLayout*>(MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, size));
        shared->installerProcessId = GetCurrentProcessId();
        UnmapViewOfFile(shared);
    }
    const testsupport::ScopedHandle event(CreateEventW(&inherit, TRUE, FALSE, nullptr));
    testsupport::TempDir logFolder;
    const std::wstring logPath = logFolder.Join(L"uninst.log");
    const testsupport::ScopedHandle log(CreateFileW(logPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                    &inherit, CREATE_ALWAYS, 0, nullptr));
    wchar_t handles[64];
    swprintf(handles, 64, L" -unat -result=%lX -done=%lX",
             static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(mapping.get())),
             static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(event.get())));
    std::wstring commandLine = L"\"" + uninstaller + L"\" \"" + keyName + L"\"" + handles + flags;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = log.get();
    startup.hStdError = log.get();
    PROCESS_INFORMATION process{};
    UninstallRun run;
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        return run;
    const testsupport::ScopedHandle first(process.hProcess);
    CloseHandle(process.hThread);
    WaitForSingleObject(first.get(), 60000);
    GetExitCodeProcess(first.get(), &run.exitCode);
    if (run.exitCode & 1)
    {
        run.reported = WaitForSingleObject(event.get(), 120000) == WAIT_OBJECT_0;
        run.firstEndedBefore = WaitForSingleObject(first.get(), 0) == WAIT_OBJECT_0;
        if (const void* view = MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, size))
        {
            run.result = *static_cast<const DWORD*>(view);
            if (layout == ChannelLayout::Installer)
            {
                run.copyProcess = reinterpret_cast<HANDLE>(
                    static_cast<ULONG_PTR>(static_cast<const ResultChannelLayout*>(view)->copyProcess));
                run.copyEndedAfterEvent =
                    run.copyProcess && WaitForSingleObject(run.copyProcess, 60000) == WAIT_OBJECT_0;
            }
            UnmapViewOfFile(view);
        }
    }
    std::ifstream file(logPath.c_str(), std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    run.lines = testsupport::SplitLines(bytes.str());
    return run;
}

UninstallRun RunWithResultChannel(const InstalledSite& site, const std::wstring& flags,
                                  ChannelLayout layout = ChannelLayout::ResultOnly)
{
    return RunWithResultChannel(site.Path(L"uninst.exe"), site.KeyName(), flags, layout);
}

// Index of the first line beginning with the text; lines.size() when none does.
size_t FirstLine(const std::vector<std::string>& lines, const std::string& start)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(start, 0) == 0)
            return i;
    return lines.size();
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The machine state an installation changes, with the configuration tool's ProgID and the panel's settings.
SnapshotAreas SiteSnapshotAreas()
{
    SnapshotAreas areas = SnapshotAreas::Default();
    areas.Add(testsupport::RegistryArea{HKEY_CLASSES_ROOT, L"TssCfgManip.TssCfg", true});
    areas.Add(testsupport::RegistryArea{HKEY_CURRENT_USER, L"Software\\Tandrel"});
    return areas;
}

std::vector<std::wstring> PendingOperations()
{
    return testsupport::MultiStringValue(HKEY_LOCAL_MACHINE, SessionManagerKey, L"PendingFileRenameOperations");
}

bool PendingDeletionOf(const std::wstring& path)
{
    const std::vector<std::wstring> operations = PendingOperations();
    for (size_t i = 0; i + 1 < operations.size(); i += 2)
        if (_wcsicmp(operations[i].c_str(), (L"\\??\\" + path).c_str()) == 0 && operations[i + 1].empty())
            return true;
    return false;
}

// Pending operations on paths below the folder (earlier tests may have left others).
std::vector<std::wstring> PendingOperationsBelow(const std::wstring& folder)
{
    std::vector<std::wstring> below;
    const std::wstring prefix = L"\\??\\" + folder + L"\\";
    for (const std::wstring& operation : PendingOperations())
        if (_wcsnicmp(operation.c_str(), prefix.c_str(), prefix.size() - 1) == 0)
            below.push_back(operation);
    return below;
}

// How many of the uninstaller's copies are to be deleted at the next restart, each followed by its folder.
size_t CopyRemovalsPending()
{
    const std::wregex copy(LR"(\\\?\?\\.*\\Tandrel-uninst-[0-9A-F]{8}\\Tandrel-uninst\.exe)", std::regex::icase);
    const std::vector<std::wstring> operations = PendingOperations();
    size_t count = 0;
    for (size_t i = 0; i + 3 < operations.size(); i += 2)
        if (std::regex_match(operations[i], copy) && operations[i + 1].empty() && operations[i + 3].empty() &&
            _wcsicmp(operations[i + 2].c_str(), operations[i].substr(0, operations[i].rfind(L'\\')).c_str()) == 0)
            ++count;
    return count;
}

// Waits for every working copy of the uninstaller (Tandrel-uninst.exe) running now to end.
void WaitForWorkingCopies()
{
    std::vector<testsupport::ScopedHandle> copies;
    const testsupport::ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry))
        if (_wcsicmp(entry.szExeFile, L"Tandrel-uninst.exe") == 0)
            copies.emplace_back(OpenProcess(SYNCHRONIZE, FALSE, entry.th32ProcessID));
    for (const testsupport::ScopedHandle& copy : copies)
        if (copy)
            WaitForSingleObject(copy.get(), 120000);
}

class Uninstaller : public testing::Test
{
protected:
    void SetUp() override
    {
        // The product key and the shared package's count exist before, as on a machine with other sites.
        WriteNumber(HKEY_LOCAL_MACHINE, RefCountKey, L"RefCount", 2);
    }
};

} // namespace

TEST_F(Uninstaller, RemovesTheSiteCompletelyInASafeOrderWhateverTheListsOrder)
{
    const MachineSnapshot before = MachineSnapshot::Take(SiteSnapshotAreas());
    InstalledSite site(L"Order");
    std::vector<std::wstring> commands = site.InstallerOrder();
    std::reverse(commands.begin(), commands.end());
    site.WriteEntry(commands);
    ASSERT_TRUE(StartService(site.ServiceName()));
    ASSERT_EQ(WaitForServiceState(site.ServiceName(), SERVICE_RUNNING), static_cast<DWORD>(SERVICE_RUNNING));
    const testsupport::ScopedHandle panel(site.StartControlPanel());
    ASSERT_TRUE(panel);

    const UninstallRun run = RunWithResultChannel(site, L"");

    EXPECT_EQ(run.exitCode, ResultPending);
    ASSERT_TRUE(run.reported) << Joined(run.lines);
    EXPECT_TRUE(run.firstEndedBefore);
    EXPECT_EQ(run.result, 0u) << Joined(run.lines);
    EXPECT_EQ(WaitForSingleObject(panel.get(), 0), WAIT_OBJECT_0) << "the control panel still runs";
    EXPECT_EQ(ServiceState(site.ServiceName()), 0u) << "the service is still registered";
    EXPECT_FALSE(FolderExists(site.Root()));
    EXPECT_EQ(ReadNumber(HKEY_LOCAL_MACHINE, RefCountKey, L"RefCount", 0), 1u);
    EXPECT_TRUE(PendingOperationsBelow(site.Root()).empty());
    EXPECT_EQ(
        before.Diff(MachineSnapshot::Take(SiteSnapshotAreas()),
                    {L"*\\Session Manager : PendingFileRenameOperations", L"*\\SOFTWARE\\Tandrel\\TnLsa : RefCount"}),
        "");

    // Stopped and ended first, unregistered while the files were there, files before folders, entry last.
    const std::vector<std::string>& lines = run.lines;
    const size_t stop = FirstLine(lines, "Stopping service");
    const size_t end = FirstLine(lines, "Ending processes");
    const size_t unregisterServer = FirstLine(lines, "Unregistering server");
    const size_t unregisterService = FirstLine(lines, "Unregistering service");
    const size_t file = FirstLine(lines, "Deleting file");
    const size_t folder = FirstLine(lines, "Removing folder");
    const size_t entry = FirstLine(lines, "Deleting registry key 'HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft");
    EXPECT_LT(stop, end) << Joined(lines);
    EXPECT_LT(end, unregisterServer) << Joined(lines);
    EXPECT_LT(unregisterServer, unregisterService) << Joined(lines);
    EXPECT_LT(unregisterService, file) << Joined(lines);
    EXPECT_LT(file, folder) << Joined(lines);
    EXPECT_LT(folder, entry) << Joined(lines);
    EXPECT_EQ(entry + 2, lines.size()) << Joined(lines);
}

// With this installer's mapping the first process hands its copy's handle on, so that the installer sees the
// copy end even if it never sets the event; the copy ends after it has set it.
TEST_F(Uninstaller, TheFirstProcessHandsItsCopyOnToTheInstaller)
{
    InstalledSite site(L"Handed");
    site.WriteEntry(site.InstallerOrder());

    const UninstallRun run = RunWithResultChannel(site, L"", ChannelLayout::Installer);

    ASSERT_TRUE(run.reported) << Joined(run.lines);
    EXPECT_EQ(run.result, 0u) << Joined(run.lines);
    ASSERT_NE(run.copyProcess, nullptr);
    EXPECT_NE(GetProcessId(run.copyProcess), 0u) << "a handle of a process";
    EXPECT_NE(GetProcessId(run.copyProcess), GetCurrentProcessId());
    EXPECT_TRUE(run.copyEndedAfterEvent);
    CloseHandle(run.copyProcess);
    EXPECT_FALSE(FolderExists(site.Root()));
}

TEST_F(Uninstaller, AReinstallationKeepsTheConfigurationAndAFolderWithForeignFiles)
{
    InstalledSite site(L"Keep");
    site.WriteEntry(site.InstallerOrder());
    testsupport::WriteFileBytes(site.Path(L"notes.txt"), "mine");

    const UninstallRun run = RunWithResultChannel(site, L" -reinstall -skipUnregSvc");

    ASSERT_TRUE(run.reported) << Joined(run.lines);
    EXPECT_EQ(run.result, 0u) << Joined(run.lines);
    EXPECT_TRUE(FileExists(site.Path(L"notes.txt")));
    EXPECT_TRUE(FileExists(site.Path(L"Config\\TnSshServer-Settings.wst")));
    EXPECT_TRUE(FileExists(site.Path(L"Config\\TnSshServer-HostKeys.wst")));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tandrel\\" + site.ServiceName()));
    EXPECT_NE(ServiceState(site.ServiceName()), 0u) << "-skipUnregSvc leaves the service registered";
    for (const wchar_t* gone : {L"uninst.exe", L"TnSshServer.exe", L"TssCtrl.exe", L"pelvarh.dir", L"TermInfo"})
        EXPECT_EQ(GetFileAttributesW(site.Path(gone).c_str()), INVALID_FILE_ATTRIBUTES) << Narrow(gone);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, site.EntryKey()));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L"TssCfgManip.TssCfg"));
    EXPECT_NE(FirstLine(run.lines, "Keeping folder '" + Narrow(site.Dir())), run.lines.size()) << Joined(run.lines);
}

TEST_F(Uninstaller, AFileHeldOpenIsDeletedAtRestartAndTheResultAsksForIt)
{
    InstalledSite site(L"Held");
    site.WriteEntry(site.InstallerOrder());
    const std::wstring held = site.Path(L"TermInfo\\vt100");
    const testsupport::ScopedHandle file(
        CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file);

    const size_t copiesBefore = CopyRemovalsPending();
    const UninstallRun run = RunWithResultChannel(site, L"");

    ASSERT_TRUE(run.reported) << Joined(run.lines);
    EXPECT_EQ(run.result, RestartRequired) << Joined(run.lines);
    // The copy's own removal is in the list when its result arrives.
    EXPECT_EQ(CopyRemovalsPending(), copiesBefore + 1);
    std::string pending;
    for (const std::wstring& operation : PendingOperations())
        pending += "[" + Narrow(operation) + "]";
    EXPECT_TRUE(PendingDeletionOf(held)) << pending;
    // The folders holding nothing but what goes at restart go after it.
    EXPECT_TRUE(PendingDeletionOf(site.Path(L"TermInfo")));
    EXPECT_TRUE(PendingDeletionOf(site.Dir()));
    EXPECT_TRUE(PendingDeletionOf(site.Root()));
    EXPECT_FALSE(FileExists(site.Path(L"uninst.exe")));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, site.EntryKey()));
}

TEST_F(Uninstaller, BadArgumentsAndUnreadableListsEndAtOnceWithTheirBits)
{
    InstalledSite site(L"Bad");
    const std::wstring unknownList = L" -feedback=0 \"-delFile=" + site.Path(L"TssStat.exe") + L"\" -format=c:";
    struct Case
    {
        std::wstring arguments;
        const wchar_t* list; // nullptr: no uninstall entry
        DWORD exitCode;
    };
    const std::wstring key = L"\"" + site.KeyName() + L"\"";
    // Without a result channel the deployment tools' codes; a line naming -result or -done anywhere (an
    // installer's, perhaps with a switch this version does not know) gets the protocol's, bit 0 clear.
    const Case cases[] = {
        {L"", nullptr, ToolUsageError},
        {key + L" -bogus", nullptr, ToolUsageError},
        {key + L" -unat -result=zz -done=1", nullptr, UsageError},
        {key + L" -unat -result=4", nullptr, UsageError},
        {key + L" -unat -future -result=10 -done=14", nullptr, UsageError},
        {key + L" -unat -done=14 /later", nullptr, UsageError},
        {key + L" -unat", nullptr, NoSuchSite},
        {key + L" -unat", unknownList.c_str(), InstallFailure},
        // -journal without a journal: nothing to do, nothing changed.
        {key + L" -unat -journal", unknownList.c_str(), 0},
    };
    const size_t copiesBefore = CopyRemovalsPending();
    for (const Case& c : cases)
    {
        if (c.list)
            site.WriteEntry({c.list});
        std::string output;
        EXPECT_EQ(site.Run(L"uninst.exe", c.arguments, &output), c.exitCode) << Narrow(c.arguments) << output;
        EXPECT_TRUE(FileExists(site.Path(L"TssStat.exe"))) << "nothing is removed";
        EXPECT_TRUE(FileExists(site.Path(L"uninst.exe")));
    }
    EXPECT_EQ(CopyRemovalsPending(), copiesBefore) << "no working copy ran";
    SHDeleteKeyW(HKEY_LOCAL_MACHINE, site.EntryKey().c_str());
    site.Run(L"TnSshServer.exe", L"/unregserver");
    site.Run(L"TssCfgManip.exe", L"/UnregServer");
    testsupport::RemoveTree(site.Root());
}

// A deployment tool runs the quiet uninstallation and waits for that process alone: when it ends, the site
// and its entry are gone and the code says so; the working copy, still holding the site's lock, then removes
// uninst.exe and the folder.
TEST_F(Uninstaller, WithoutAChannelTheFirstProcessEndsWhenTheSiteIsGoneWithItsCode)
{
    InstalledSite site(L"Plain");
    site.WriteEntry(site.InstallerOrder());
    std::string output;
    EXPECT_EQ(site.Run(L"uninst.exe", L"\"" + site.KeyName() + L"\" -unat", &output), 0u) << output;
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, site.EntryKey())) << output;
    EXPECT_EQ(ServiceState(site.ServiceName()), 0u);
    EXPECT_FALSE(FileExists(site.Path(L"TnSshServer.exe")));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L"TssCfgManip.TssCfg"));
    WaitForWorkingCopies();
    EXPECT_FALSE(FolderExists(site.Root()));
    EXPECT_TRUE(PendingOperationsBelow(site.Root()).empty()) << "uninst.exe is deleted, not scheduled";
}

// The outcomes a tool tells apart, without a result channel: a site file held open (3010, the site is gone
// but a restart finishes it), the site's lock held by another run (1618, nothing removed), and an
// interactive run cancelled (1602, tested with the confirmation).
TEST_F(Uninstaller, WithoutAChannelAFileHeldOpenIs3010AndAHeldLockIs1618)
{
    {
        InstalledSite site(L"HeldQuiet");
        site.WriteEntry(site.InstallerOrder());
        const testsupport::ScopedHandle file(CreateFileW(site.Path(L"TermInfo\\vt100").c_str(), GENERIC_READ,
                                                         FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(file);
        std::string output;
        EXPECT_EQ(site.Run(L"uninst.exe", L"\"" + site.KeyName() + L"\" -unat", &output), RemovedRestartFinishes)
            << output;
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, site.EntryKey()));
        WaitForWorkingCopies();
        EXPECT_FALSE(FileExists(site.Path(L"uninst.exe")));
    }
    {
        InstalledSite site(L"Locked");
        site.WriteEntry(site.InstallerOrder());
        const testsupport::ScopedHandle lock(CreateMutexW(nullptr, TRUE, SiteLockName(site.KeyName()).c_str()));
        ASSERT_TRUE(lock);
        std::string output;
        EXPECT_EQ(site.Run(L"uninst.exe", L"\"" + site.KeyName() + L"\" -unat", &output), SiteBusy) << output;
        EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, site.EntryKey()));
        EXPECT_TRUE(FileExists(site.Path(L"TnSshServer.exe")));
        ReleaseMutex(lock.get());
        WaitForWorkingCopies();
        EXPECT_EQ(site.Run(L"uninst.exe", L"\"" + site.KeyName() + L"\" -unat", &output), 0u) << output;
        WaitForWorkingCopies();
    }
}

// Run as the installed-programs list runs it (the "UninstallString", no -unat): the question is answered as a
// person would; No is 1602 with nothing removed, Yes ends once the site is gone, with 0.
TEST_F(Uninstaller, AnInteractiveRunEndsWithTheSameCodes)
{
    InstalledSite site(L"Asked");
    site.WriteEntry(site.InstallerOrder());
    const std::wstring command = L"\"" + site.Path(L"uninst.exe") + L"\" \"" + site.KeyName() + L"\"";
    {
        testsupport::InteractiveProgram declined(command);
        testsupport::AnswerMessageBox(declined.ProcessId(), L"Uninstall", L"No");
        EXPECT_EQ(declined.Wait(), 1602u) << declined.Output();
        EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, site.EntryKey()));
        EXPECT_TRUE(FileExists(site.Path(L"TnSshServer.exe")));
    }
    testsupport::InteractiveProgram accepted(command);
    testsupport::AnswerMessageBox(accepted.ProcessId(), L"Uninstall", L"Yes");
    EXPECT_EQ(accepted.Wait(), 0u) << accepted.Output();
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, site.EntryKey()));
    WaitForWorkingCopies();
    EXPECT_FALSE(FolderExists(site.Root()));
}

TEST_F(Uninstaller, ARealInstallationIsRemovedByItsOwnUninstaller)
{
    // The only site: the shared package goes with it.
    SHDeleteKeyW(HKEY_LOCAL_MACHINE, RefCountKey.c_str());
    const MachineSnapshot before = MachineSnapshot::Take(SiteSnapshotAreas());
    const testsupport::ProcessResult install = testsupport::RunCaptured(
        testsupport::QuoteArgument(testsupport::TestEnv::InstallerPath()) + L" -acceptEULA -site=Real -startService");
    ASSERT_LT(install.exitCode, 100u) << install.output;
    const std::wstring entry = UninstallRoot + L"Tandrel SSH Server - Real";
    const std::wstring installDir = ReadString(HKEY_LOCAL_MACHINE, entry, L"InstallDir");
    ASSERT_FALSE(installDir.empty());
    ASSERT_EQ(ServiceState(L"TnSshServer-Real"), static_cast<DWORD>(SERVICE_RUNNING));

    const UninstallRun run = RunWithResultChannel(installDir + L"\\uninst.exe", L"Tandrel SSH Server - Real", L"");

    EXPECT_EQ(run.exitCode, ResultPending);
    ASSERT_TRUE(run.reported) << Joined(run.lines);
    EXPECT_EQ(run.result, 0u) << Joined(run.lines);
    EXPECT_FALSE(FolderExists(installDir));
    EXPECT_TRUE(PendingOperationsBelow(installDir).empty());
    // What stays: the product key with the shared package's count, now 0.
    EXPECT_EQ(ReadNumber(HKEY_LOCAL_MACHINE, RefCountKey, L"RefCount", 99), 0u);
    EXPECT_EQ(before.Diff(MachineSnapshot::Take(SiteSnapshotAreas()),
                          {L"*\\Session Manager : PendingFileRenameOperations", L"HKLM*\\SOFTWARE\\Tandrel\\TnLsa*"}),
              "");
}
