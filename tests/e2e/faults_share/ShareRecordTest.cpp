// The shared count of the authentication package with two sites installed, when a removal is interrupted or
// cannot give its share back: "RefCount" equals the number of installed sites after every row, and the site
// either keeps an uninstall entry that can be run again or is gone with nothing counted for it.
#include <gtest/gtest.h>

#include <windows.h>

#include <future>
#include <string>

#include "core/TnLsaMutex.h"
#include "core/TnLsaShare.h"
#include "testsupport/MachineRead.h"
#include "tests/e2e/faults/FaultMachine.h"

using namespace faults;

namespace {

const std::wstring LabEntryKey = UninstallKeyPath(LabSite);

// The site's share record: 1 held, 0 given back, nullopt without one.
std::optional<DWORD> ShareRecord(const std::wstring& site)
{
    HKEY raw = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, std::wstring(TnLsaShareFormat::KeyPath).c_str(), 0,
                      KEY_QUERY_VALUE | KEY_WOW64_32KEY, &raw) != ERROR_SUCCESS)
        return std::nullopt;
    const testsupport::ScopedKey key(raw);
    DWORD value = 0, size = sizeof value, type = 0;
    if (RegQueryValueExW(raw, ServiceNameOf(site).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD)
        return std::nullopt;
    return value;
}

// Signals every change below an existing key (32-bit view): for the count's key, the count and the share
// records; for the product key, those and the run journals.
class KeyWatch
{
public:
    explicit KeyWatch(const std::wstring& path = CountKey)
    {
        HKEY raw = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_NOTIFY | KEY_WOW64_32KEY, &raw) == ERROR_SUCCESS)
            key_.reset(raw);
        Arm();
    }

    // Waits for changes until the state holds (true) or nothing changes for timeoutMs (false).
    bool WaitUntil(const std::function<bool()>& state, DWORD timeoutMs = RunTimeoutMs)
    {
        while (!state())
        {
            if (!key_ || WaitForSingleObject(changed_.get(), timeoutMs) != WAIT_OBJECT_0)
                return state();
            Arm();
        }
        return true;
    }

private:
    void Arm()
    {
        if (key_)
            RegNotifyChangeKeyValue(key_.get(), TRUE, REG_NOTIFY_CHANGE_LAST_SET | REG_NOTIFY_CHANGE_NAME,
                                    changed_.get(), TRUE);
    }

    testsupport::ScopedKey key_;
    ScopedHandle changed_{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
};

void KillWorkingCopies()
{
    for (DWORD id : WorkingCopyIds())
        if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id))
        {
            TerminateProcess(process, 99);
            WaitForSingleObject(process, 30000);
            CloseHandle(process);
        }
}

class ShareRecord2Sites : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!UninstallEntryExists(DefaultSite))
        {
            ASSERT_EQ(InstallSite(L"-defaultSite").exitCode, RestartRecommended);
        }
        const ProcessResult lab = InstallSite(L"-site=Lab");
        ASSERT_EQ(lab.exitCode, RestartRecommended) << Printable(lab);
        ExpectSharedStateFor({DefaultSite, LabSite});
        EXPECT_EQ(ShareRecord(LabSite), 1u);
    }
};

} // namespace

// Before the records, running the entry again gave the share back a second time: with two sites the count
// went 2, 1, 0, and the package left the system while the default site was still installed.
TEST_F(ShareRecord2Sites, AWorkingCopyKilledAfterGivingBackItsShareGivesNothingBackWhenRunAgain)
{
    KeyWatch watch;
    // The first process waits for its working copy: it runs beside the test until the copy is killed.
    std::future<ProcessResult> first =
        std::async(std::launch::async, [] { return StartUninstallAsAdministrator(LabSite); });
    ASSERT_TRUE(watch.WaitUntil([] { return ShareRecord(LabSite) == 0u && RefCount() == 1u; }))
        << "the share was never given back";
    KillWorkingCopies();
    const ProcessResult ended = first.get();
    EXPECT_EQ(ended.exitCode, 1603u) << "a copy that ends without its result is a failure\n" << Printable(ended);
    ASSERT_TRUE(UninstallEntryExists(LabSite)) << "the working copy ended before it was killed";
    EXPECT_EQ(RefCount(), 1u);

    const UninstallRun again = RunUninstallEntry(LabSite);
    EXPECT_EQ(again.result & ~RestartRequiredResult, 0u) << Printable(again.process);
    EXPECT_FALSE(UninstallEntryExists(LabSite));
    EXPECT_EQ(ShareRecord(LabSite), std::nullopt) << "the record goes with the entry";
    ExpectSharedStateFor({DefaultSite});

    RemoveSite(DefaultSite);
    ExpectSharedStateFor({});
}

// The package's lock held by another process for longer than an uninstallation waits for it: the removal
// reports failure and keeps the entry, with the commands not yet done in the stored form, and the count still
// holds the site's share; once the lock is free the entry removes the rest and gives the share back once.
TEST_F(ShareRecord2Sites, APackageLockHeldElsewhereKeepsAnEntryThatCanBeRunAgain)
{
    {
        const LockHolder holder{std::wstring(TnLsaMutex::Name)};
        const UninstallRun blocked = RunUninstallEntry(LabSite);
        EXPECT_GT(blocked.result, 0xFFFFu) << Printable(blocked.process);
        ASSERT_TRUE(UninstallEntryExists(LabSite)) << Printable(blocked.process);
        const std::wstring left = UninstallValue(LabSite, L"UninstallParam").value_or(L"");
        EXPECT_EQ(left.rfind(L" -feedback=0", 0), 0u) << std::string(left.begin(), left.end());
        const std::wstring ownEntry = L" \"-delRegKey=HKEY_LOCAL_MACHINE\\" + LabEntryKey + L"\"";
        EXPECT_TRUE(left.size() >= ownEntry.size() && left.compare(left.size() - ownEntry.size(), ownEntry.size(),
                                                                   ownEntry) == 0)
            << std::string(left.begin(), left.end());
        EXPECT_NE(left.find(L" -rmTnLsa=yes"), std::wstring::npos);
        EXPECT_EQ(RefCount(), 2u) << "the site's share is still counted, and so is its entry";
        EXPECT_EQ(ShareRecord(LabSite), 1u);
        const std::wstring labDir = UninstallValue(LabSite, L"InstallDir").value_or(L"");
        EXPECT_TRUE(PathExists(labDir + L"\\uninst.exe")) << "the entry can be run again";
    }
    const UninstallRun again = RunUninstallEntry(LabSite);
    EXPECT_EQ(again.result & ~RestartRequiredResult, 0u) << Printable(again.process);
    EXPECT_FALSE(UninstallEntryExists(LabSite));
    ExpectSharedStateFor({DefaultSite});
}

// "uninst.exe <key> -unat -journal" by hand on an installed site with no journal: nothing changes, the site
// stays whole (before, its uninstaller alone was deleted and the entry was dead).
TEST(JournalByHand, OnAnInstalledSiteWithoutAJournalChangesNothing)
{
    if (!UninstallEntryExists(DefaultSite))
    {
        ASSERT_EQ(InstallSite(L"-defaultSite").exitCode, RestartRecommended);
    }
    const std::wstring installDir = UninstallValue(DefaultSite, L"InstallDir").value_or(L"");
    const testsupport::MachineSnapshot before =
        testsupport::MachineSnapshot::Take(testsupport::SnapshotAreas::Default());
    const ProcessResult byHand = RunProgram(testsupport::QuoteArgument(installDir + L"\\uninst.exe") + L" \"" +
                                            DefaultSite + L"\" -unat -journal");
    EXPECT_EQ(byHand.exitCode, 0u) << Printable(byHand);
    EXPECT_TRUE(WorkingCopyIds().empty()) << "a working copy was started";
    const testsupport::MachineSnapshot after =
        testsupport::MachineSnapshot::Take(testsupport::SnapshotAreas::Default());
    EXPECT_EQ(before.Diff(after), "");
    std::vector<std::wstring> installed{DefaultSite};
    if (UninstallEntryExists(LabSite))
        installed.push_back(LabSite);
    ExpectSharedStateFor(installed);
}

namespace {

// A journal of the site's name, as a forger (or a stray copy of another machine's registry) would leave it.
void WriteJournal(const std::wstring& site, const std::vector<std::wstring>& entries)
{
    HKEY raw = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, RunJournalKeyPath(ServiceNameOf(site)).c_str(), 0, nullptr, 0,
                              KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &raw, nullptr),
              ERROR_SUCCESS);
    const testsupport::ScopedKey key(raw);
    for (size_t i = 0; i < entries.size(); ++i)
    {
        wchar_t name[8];
        swprintf(name, 8, L"%04u", static_cast<unsigned>(i));
        RegSetValueExW(raw, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(entries[i].c_str()),
                       static_cast<DWORD>((entries[i].size() + 1) * sizeof(wchar_t)));
    }
}

std::wstring SystemFolder()
{
    wchar_t path[MAX_PATH] = {};
    GetSystemDirectoryW(path, MAX_PATH);
    return path;
}

bool HasLineStarting(const ProcessResult& run, const std::wstring& start)
{
    for (const std::wstring& line : Lines(run))
        if (line.rfind(start, 0) == 0)
            return true;
    return false;
}

} // namespace

// A journal of the default site that names a system file, an unrelated folder and key, and all of site Lab:
// only what is the default site's is undone, every other entry is named, the run ends with warning 1, and Lab
// and the outside objects are intact; the same command then succeeds without a warning.
TEST_F(ShareRecord2Sites, AForgedJournalUndoesOnlyWhatIsTheSites)
{
    const std::wstring labDir = UninstallValue(LabSite, L"InstallDir").value_or(L"");
    const std::optional<std::wstring> labCommands = UninstallValue(LabSite, L"UninstallParam");
    const std::wstring systemFile = SystemFolder() + L"\\tn-forged.txt";
    const std::wstring outsideFolder = L"C:\\tn-unrelated";
    const std::wstring outsideKey = L"SOFTWARE\\TnUnrelated";
    ScopedHandle(CreateFileW(systemFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    CreateDirectoryW(outsideFolder.c_str(), nullptr);
    HKEY raw = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, outsideKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_32KEY,
                              nullptr, &raw, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(raw);
    WriteJournal(DefaultSite, {
                                  L" \"-delFile=" + systemFile + L"\"",
                                  L" \"-delDir=" + outsideFolder + L"\"",
                                  L" \"-delRegKey=HKEY_LOCAL_MACHINE\\" + outsideKey + L"\"",
                                  L" \"-workDir=" + labDir + L"\"",
                                  L" \"-stopSvc=" + ServiceNameOf(LabSite) + L"\"",
                                  L" \"-unregSvc=" + labDir + L"\\TnSshServer.exe\"",
                                  L" \"-unregSvr=" + labDir + L"\\TssCfgManip.exe\"",
                                  L" \"-delFile=" + labDir + L"\\uninst.exe\"",
                                  L" \"-delFile=" + labDir + L"\\TnSshServer.exe\"",
                                  L" \"-delDir=" + labDir + L"\"",
                                  L" \"-delRegKey=HKEY_LOCAL_MACHINE\\" + LabEntryKey + L"\"",
                              });

    const ProcessResult run = InstallSite(L"-defaultSite");
    EXPECT_EQ(run.exitCode, RestartRecommended | 1u) << Printable(run);
    EXPECT_TRUE(HasLine(run, L"Not undoing -delFile=" + systemFile + L": it does not belong to site '" + DefaultSite +
                                 L"'"))
        << Printable(run);
    EXPECT_TRUE(HasLineStarting(run, L"Not undoing -delRegKey=HKEY_LOCAL_MACHINE\\" + LabEntryKey)) << Printable(run);
    EXPECT_TRUE(HasLine(run, CompletionLine())) << Printable(run);
    EXPECT_TRUE(PathExists(systemFile));
    EXPECT_TRUE(PathExists(outsideFolder));
    EXPECT_TRUE(MachineKeyExists(outsideKey));
    EXPECT_FALSE(MachineKeyExists(RunJournalKeyPath(ServiceNameOf(DefaultSite))));
    ExpectSharedStateFor({DefaultSite, LabSite});
    EXPECT_EQ(UninstallValue(LabSite, L"UninstallParam"), labCommands) << "site Lab's entry changed";
    EXPECT_TRUE(PathExists(labDir + L"\\TssCfgManip.exe"));

    const ProcessResult again = InstallSite(L"-defaultSite");
    EXPECT_EQ(again.exitCode, RestartRecommended) << Printable(again);
    ExpectSharedStateFor({DefaultSite, LabSite});

    DeleteFileW(systemFile.c_str());
    RemoveDirectoryW(outsideFolder.c_str());
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, outsideKey.c_str(), KEY_WOW64_32KEY, 0);
}

// A journal for a site that is not installed claims a share it never took: the count is not decreased.
TEST_F(ShareRecord2Sites, AJournalOfASiteNotInstalledGivesBackNoShare)
{
    const std::wstring ghost = DefaultSite + L" - Ghost";
    WriteJournal(ghost, {L" -rmTnLsa=yes"});
    const ProcessResult run = InstallSite(L"-site=Ghost");
    EXPECT_EQ(run.exitCode, RestartRecommended) << Printable(run);
    ExpectSharedStateFor({DefaultSite, LabSite, ghost});
    RemoveSite(ghost);
    ExpectSharedStateFor({DefaultSite, LabSite});
}

namespace {

void SetCount(DWORD count)
{
    HKEY raw = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, CountKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_32KEY,
                              nullptr, &raw, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(raw, L"RefCount", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof count);
    RegCloseKey(raw);
}

void SetShareRecord(const std::wstring& site, DWORD value)
{
    HKEY raw = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, std::wstring(TnLsaShareFormat::KeyPath).c_str(), 0, nullptr, 0,
                              KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &raw, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(raw, ServiceNameOf(site).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                   sizeof value);
    RegCloseKey(raw);
}

} // namespace

// An interrupted first installation of Lab that had taken its share, undone while another process holds the
// package's lock: the undo fails with 107 and its text, the journal is kept and nothing is installed; once
// the lock is free the same command gives the share back once and installs.
TEST_F(ShareRecord2Sites, AnUndoThatFailsKeepsTheJournalAndTheSameCommandFinishesIt)
{
    RemoveSite(LabSite);
    ExpectSharedStateFor({DefaultSite});
    SetShareRecord(LabSite, 1);
    SetCount(2);
    WriteJournal(LabSite, {L" -rmTnLsa=yes"});
    {
        const LockHolder holder{std::wstring(TnLsaMutex::Name)};
        const ProcessResult blocked = InstallSite(L"-site=Lab");
        EXPECT_EQ(blocked.exitCode, 107u) << Printable(blocked);
        EXPECT_TRUE(HasLineStarting(blocked, L"ERROR: Undoing the interrupted installation failed: ")) << Printable(blocked);
        EXPECT_TRUE(MachineKeyExists(RunJournalKeyPath(ServiceNameOf(LabSite)))) << "the journal was not kept";
        EXPECT_FALSE(UninstallEntryExists(LabSite));
        EXPECT_FALSE(PathExists(LabDir()));
        EXPECT_EQ(RefCount(), 2u) << "the share it holds is still counted";
    }
    const ProcessResult again = InstallSite(L"-site=Lab");
    EXPECT_EQ(again.exitCode, RestartRecommended) << Printable(again);
    EXPECT_FALSE(MachineKeyExists(RunJournalKeyPath(ServiceNameOf(LabSite))));
    ExpectSharedStateFor({DefaultSite, LabSite});
}

// A run that fails at its configuration tool, killed during its rollback once it has given its share back:
// the same command undoes what it journalled without giving the share back a second time.
TEST_F(ShareRecord2Sites, AKillDuringTheRollbackUndoesNothingTwice)
{
    RemoveSite(LabSite);
    ExpectSharedStateFor({DefaultSite});
    {
        KeyWatch watch(L"SOFTWARE\\Tandrel");
        StartedInstaller failing(L"-acceptEULA -site=Lab", testsupport::TestEnv::TestProgram(L"tn-inst-cfgtool-121.exe"));
        ASSERT_TRUE(watch.WaitUntil([] { return ShareRecord(LabSite) == 0u && RefCount() == 1u; }))
            << "the rollback never gave the share back";
        ASSERT_FALSE(failing.Ended()) << "the rollback ended before it could be killed";
        failing.Kill();
    }
    EXPECT_EQ(RefCount(), 1u);
    const ProcessResult again = InstallSite(L"-site=Lab");
    EXPECT_EQ(again.exitCode, RestartRecommended) << Printable(again);
    EXPECT_TRUE(HasLine(again, L"Undoing the interrupted installation of '" + LabSite + L"'")) << Printable(again);
    ExpectSharedStateFor({DefaultSite, LabSite});
}

namespace {

// Whether the site's journal holds an entry that starts so.
bool JournalHasEntryStarting(const std::wstring& site, const std::wstring& start)
{
    HKEY raw = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, RunJournalKeyPath(ServiceNameOf(site)).c_str(), 0,
                      KEY_QUERY_VALUE | KEY_WOW64_32KEY, &raw) != ERROR_SUCCESS)
        return false;
    const testsupport::ScopedKey key(raw);
    for (DWORD index = 0;; ++index)
    {
        wchar_t name[64];
        DWORD nameLength = 64;
        wchar_t data[1024];
        DWORD size = sizeof data - sizeof(wchar_t), type = 0;
        const LONG result =
            RegEnumValueW(raw, index, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
        if (result == ERROR_NO_MORE_ITEMS)
            return false;
        if (result != ERROR_SUCCESS || type != REG_SZ)
            continue;
        data[size / sizeof(wchar_t)] = L'\0';
        if (std::wstring(data).rfind(start, 0) == 0)
            return true;
    }
}

std::vector<std::wstring> AsideFilesIn(const std::wstring& folder)
{
    return testsupport::NamesIn(folder, L"tno*.tmp");
}

} // namespace

// A run that overwrites a file already in the folder (-force), killed right after it journalled moving that
// file aside: the same command without -force puts the file back before it finds it in the way (104).
TEST(MoveAside, AKillRightAfterAMoveAsidePutsTheFileBack)
{
    if (!UninstallEntryExists(DefaultSite))
    {
        ASSERT_EQ(InstallSite(L"-defaultSite").exitCode, RestartRecommended);
    }
    if (UninstallEntryExists(LabSite))
        RemoveSite(LabSite);
    const std::wstring original = LabDir() + L"\\TnSshServer.exe";
    const std::string bytes = "the administrator's own file";
    ASSERT_TRUE(CreateDirectoryW(LabDir().c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    {
        ScopedHandle file(CreateFileW(original.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    }
    {
        KeyWatch watch(L"SOFTWARE\\Tandrel");
        StartedInstaller installer(L"-acceptEULA -force -site=Lab");
        ASSERT_TRUE(watch.WaitUntil([] { return JournalHasEntryStarting(LabSite, L" \"-restoreFile="); }))
            << "the run never moved the file aside";
        installer.Kill();
    }
    const ProcessResult again = InstallSite(L"-site=Lab");
    EXPECT_EQ(again.exitCode, 104u) << Printable(again);
    EXPECT_EQ(testsupport::ContentOf(original), bytes) << Printable(again);
    EXPECT_TRUE(AsideFilesIn(LabDir()).empty());
    EXPECT_FALSE(MachineKeyExists(RunJournalKeyPath(ServiceNameOf(LabSite))));
    EXPECT_FALSE(UninstallEntryExists(LabSite));
    ExpectSharedStateFor({DefaultSite});
    DeleteFileW(original.c_str());
    RemoveDirectoryW(LabDir().c_str());
}

namespace {

// The built installer with its output read line by line as it runs.
class WatchedInstaller
{
public:
    explicit WatchedInstaller(const std::wstring& arguments)
    {
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        HANDLE read = nullptr, write = nullptr;
        if (!CreatePipe(&read, &write, &inherited, 0))
            throw std::runtime_error("no pipe");
        read_.reset(read);
        const ScopedHandle writeEnd(write);
        SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
        std::wstring command = testsupport::QuoteArgument(testsupport::TestEnv::InstallerPath()) + L" " + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = write;
        startup.hStdError = write;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        PROCESS_INFORMATION info{};
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                            &startup, &info))
            throw std::runtime_error("installer not started");
        CloseHandle(info.hThread);
        process_.reset(info.hProcess);
    }
    ~WatchedInstaller() { TerminateProcess(process_.get(), 99); }

    // Reads until a line equal to line has been written (true) or the output ends (false).
    bool ReadUntil(const std::wstring& line)
    {
        for (;;)
        {
            for (size_t end; (end = pending_.find('\n')) != std::string::npos;)
            {
                std::string text = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                if (!text.empty() && text.back() == '\r')
                    text.pop_back();
                output_ += text + "\n";
                if (testsupport::AnsiToWide(text) == line)
                    return true;
            }
            char buffer[512];
            DWORD got = 0;
            if (!ReadFile(read_.get(), buffer, sizeof buffer, &got, nullptr) || got == 0)
                return false;
            pending_.append(buffer, got);
        }
    }
    // Reads the rest of the output and waits for the end; the exit code.
    DWORD Finish()
    {
        ReadUntil(L"\x1f(end)");
        output_ += pending_;
        WaitForSingleObject(process_.get(), RunTimeoutMs);
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(process_.get(), &code);
        return code;
    }
    const std::string& Output() const { return output_; }

private:
    ScopedHandle read_, process_;
    std::string pending_, output_;
};

} // namespace

// An installer that waits for the site's lock while the holder (a run of the site that left a journal) is
// killed: it takes the abandoned lock over, undoes the journal and installs.
TEST(SiteLockTakeover, AWaiterWhoseHolderIsKilledUndoesTheJournalAndInstalls)
{
    if (!UninstallEntryExists(DefaultSite))
    {
        ASSERT_EQ(InstallSite(L"-defaultSite").exitCode, RestartRecommended);
    }
    if (UninstallEntryExists(LabSite))
        RemoveSite(LabSite);
    // What a run killed after its first steps leaves: the folder, a half-written file and their journal.
    const std::wstring termInfo = LabDir() + L"\\TermInfo", written = LabDir() + L"\\uninst.exe";
    ASSERT_TRUE(CreateDirectoryW(LabDir().c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(termInfo.c_str(), nullptr));
    ScopedHandle(CreateFileW(written.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    WriteJournal(LabSite, {L" -feedback=0", L" \"-workDir=" + LabDir() + L"\"", L" \"-delDir=" + LabDir() + L"\"",
                           L" \"-delDir=" + termInfo + L"\"", L" \"-delFile=" + written + L"\""});

    LockHolder holder(LabSiteLock);
    WatchedInstaller waiter(L"-acceptEULA -site=Lab");
    ASSERT_TRUE(waiter.ReadUntil(L"Waiting for another installation or uninstallation of '" + LabSite + L"' to end"))
        << waiter.Output();
    holder.Kill();
    const DWORD exitCode = waiter.Finish();
    EXPECT_EQ(exitCode, RestartRecommended) << waiter.Output();
    EXPECT_NE(waiter.Output().find("Undoing the interrupted installation of 'Tandrel SSH Server - Lab'"),
              std::string::npos)
        << waiter.Output();
    EXPECT_FALSE(MachineKeyExists(RunJournalKeyPath(ServiceNameOf(LabSite))));
    ExpectSharedStateFor({DefaultSite, LabSite});
}
