// The run journal: each change is on the machine before it is made, an entry confirmed later is undone
// only once confirmed, and the journal goes when the run ends.
#include "OperationsFixture.h"

#include <aclapi.h>

#include <cwctype>
#include <functional>
#include <optional>

#include "winsys/UniqueHandle.h"
#include "core/ExitCodes.h"
#include "core/RunJournal.h"
#include "core/SiteNames.h"
#include "core/SiteRunJournal.h"
#include "InstallLib/MakeInstallDir.h"
#include "InstallLib/OperationList.h"
#include "InstallLib/WriteFileFromBuffer.h"
#include "upgrade/JournalledMove.h"
#include "testsupport/ImportSeam.h"

namespace {

std::wstring UnitService(const wchar_t* name)
{
    return L"TnUnitJournal-" + std::wstring(name) + L"-" + std::to_wstring(GetCurrentProcessId());
}

std::wstring JournalText(const std::wstring& service)
{
    const std::optional<InterruptedRun> run = ReadRunJournal(service);
    return run ? run->commands : L"(none)";
}

std::wstring seenService;
std::vector<std::wstring> seenAtChange;
decltype(&::CreateDirectoryW) realCreateDirectory = nullptr;
decltype(&::CreateFileW) realCreateFile = nullptr;

BOOL WINAPI JournalAtCreateDirectory(LPCWSTR path, LPSECURITY_ATTRIBUTES security)
{
    seenAtChange.push_back(JournalText(seenService));
    return realCreateDirectory(path, security);
}
HANDLE WINAPI JournalAtCreateFile(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                  DWORD disposition, DWORD flags, HANDLE templateFile)
{
    if (access & GENERIC_WRITE)
        seenAtChange.push_back(JournalText(seenService));
    return realCreateFile(path, access, share, security, disposition, flags, templateFile);
}

class RunJournalTest : public OperationsTest
{};

TN_SEAM_CALL void MakeDirectoryAndFile(RunJournal& journal, const std::wstring& folder)
{
    testsupport::ImportHook<decltype(&::CreateDirectoryW)> directories("CreateDirectoryW", &JournalAtCreateDirectory);
    realCreateDirectory = directories.Original();
    testsupport::ImportHook<decltype(&::CreateFileW)> files("CreateFileW", &JournalAtCreateFile);
    realCreateFile = files.Original();
    MakeInstallDir made(journal, folder, nullptr, MakeInstallDir::NoParents);
    WriteFileFromBuffer file(journal);
    file.Write(folder + L"\\marker", nullptr, 0);
    made.Commit();
    file.Commit();
}

} // namespace

TEST_F(RunJournalTest, EachChangeIsJournalledBeforeItIsMade)
{
    seenService = UnitService(L"Before");
    seenAtChange.clear();
    const std::wstring folder = dir.Join(L"made");
    {
        RunJournal journal(seenService, false);
        MakeDirectoryAndFile(journal, folder);
        EXPECT_EQ(JournalText(seenService), L" \"-delDir=" + folder + L"\" \"-delFile=" + folder + L"\\marker\"");
    }
    ASSERT_EQ(seenAtChange.size(), 2u);
    EXPECT_EQ(seenAtChange[0], L" \"-delDir=" + folder + L"\"");
    EXPECT_EQ(seenAtChange[1], L" \"-delDir=" + folder + L"\" \"-delFile=" + folder + L"\\marker\"");
    // The run ended: nothing left to undo.
    EXPECT_EQ(JournalText(seenService), L"(none)");
    EXPECT_FALSE(testsupport::MachineKeyExists(RunJournalKeyPath(seenService)));
}

TEST_F(RunJournalTest, AnEntryIsUndoneOnlyWhileConfirmed)
{
    const std::wstring service = UnitService(L"Confirm");
    RunJournal journal(service, true);
    journal.Record(ExitCode::RegistryKeyFailed, UninstallCommand::StopSvc, service);
    const size_t count = journal.Record(ExitCode::RegistryKeyFailed, UninstallCommand::RmTnLsa, {}, false);
    const std::wstring stop = L" \"-stopSvc=" + service + L"\"";
    EXPECT_EQ(JournalText(service), stop);
    journal.Confirm(ExitCode::AuthPackageSetupFailed, count);
    EXPECT_EQ(JournalText(service), stop + L" -rmTnLsa=yes");
    journal.Withdraw(count);
    EXPECT_EQ(JournalText(service), stop);
    EXPECT_TRUE(ReadRunJournal(service)->keepConfiguration);
}

TEST_F(RunJournalTest, TheJournalKeyGoesOnlyWithTheLastSitesJournal)
{
    const std::wstring first = UnitService(L"First"), second = UnitService(L"Second");
    std::optional<RunJournal> firstJournal(std::in_place, first, false);
    {
        const RunJournal secondJournal(second, false);
        EXPECT_FALSE(ReadRunJournal(second)->keepConfiguration);
    }
    EXPECT_FALSE(testsupport::MachineKeyExists(RunJournalKeyPath(second)));
    EXPECT_TRUE(testsupport::MachineKeyExists(RunJournalKeyPath(first)));
    EXPECT_TRUE(testsupport::MachineKeyExists(std::wstring(RunJournalFormat::RootKeyPath)));
    firstJournal.reset();
    EXPECT_FALSE(testsupport::MachineKeyExists(RunJournalKeyPath(first)));
    EXPECT_FALSE(testsupport::MachineKeyExists(std::wstring(RunJournalFormat::RootKeyPath)));
}

// An operation handed the journal that records nothing writes no entry anywhere, not into the journal the run
// keeps meanwhile either, and going away takes no journal with it.
TEST_F(RunJournalTest, AnOperationGivenNoJournalWritesNothing)
{
    const std::wstring service = UnitService(L"None");
    const std::wstring folder = dir.Join(L"unjournalled");
    RunJournal journal(service, false);
    {
        RunJournal unrecorded = RunJournal::Unrecorded();
        MakeInstallDir made(unrecorded, folder, nullptr, MakeInstallDir::NoParents);
        WriteFileFromBuffer file(unrecorded);
        file.Write(folder + L"\\marker", nullptr, 0);
        EXPECT_EQ(unrecorded.Record(ExitCode::RegistryKeyFailed, UninstallCommand::StopSvc, L"x"), 0u);
        made.Commit();
        file.Commit();
    }
    EXPECT_TRUE(Exists(folder + L"\\marker"));
    EXPECT_EQ(JournalText(service), L"");
    EXPECT_TRUE(testsupport::MachineKeyExists(RunJournalKeyPath(service)));
    EXPECT_EQ(journal.Record(ExitCode::RegistryKeyFailed, UninstallCommand::StopSvc, service), 0u);
}

namespace {

// An operation that journals a stop of its service, and notes at its rollback whether the journal is still
// on the machine.
class JournalProbe : public OperationWithRollback
{
public:
    JournalProbe(RunJournal& journal, std::wstring service, std::optional<bool>& journalAtRollback)
        : service(std::move(service)), journalAtRollback(journalAtRollback)
    {
        journal.Record(ExitCode::RegistryKeyFailed, UninstallCommand::StopSvc, this->service);
    }
    ~JournalProbe() override { journalAtRollback = testsupport::MachineKeyExists(RunJournalKeyPath(service)); }

private:
    std::wstring service;
    std::optional<bool>& journalAtRollback;
};

} // namespace

// The run's operation list owns the journal: an operation added journalled writes into it, and the journal is
// deleted only after the operations' rollback, so a run killed during the rollback still leaves its record.
TEST_F(RunJournalTest, TheListsJournalOutlivesTheRollbackOfItsOperations)
{
    const std::wstring service = UnitService(L"List");
    std::optional<bool> journalAtRollback;
    {
        OperationList operations(service, false);
        operations.AddJournalled<JournalProbe>(service, journalAtRollback);
        EXPECT_EQ(JournalText(service), L" \"-stopSvc=" + service + L"\"");
    }
    EXPECT_EQ(journalAtRollback, std::optional<bool>(true));
    EXPECT_FALSE(testsupport::MachineKeyExists(RunJournalKeyPath(service)));
}

namespace {

decltype(&::RegSetValueExW) realSetValue = nullptr;
// Every journal entry ("0000", "0001", ...) and the folder's move ("MovedFrom", "MovedTo") fail to be written.
LSTATUS WINAPI FailingEntryWrite(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size)
{
    const bool entry = name && wcslen(name) == 4 && iswdigit(name[0]);
    const bool move = name && (RunJournalFormat::MovedFromValue == name || RunJournalFormat::MovedToValue == name);
    if (entry || move)
        return ERROR_ACCESS_DENIED;
    return realSetValue(key, name, reserved, type, data, size);
}

struct JournalWriteRow
{
    const char* step;
    DWORD exitCode;
    std::function<void(RunJournal& journal, const std::wstring& path)> change;
};

TN_SEAM_CALL DWORD ChangeWithFailingJournal(const JournalWriteRow& row, RunJournal& journal, const std::wstring& path)
{
    testsupport::ImportHook<decltype(&::RegSetValueExW)> hook("RegSetValueExW", &FailingEntryWrite);
    realSetValue = hook.Original();
    return testsupport::ExitCodeOf([&] { row.change(journal, path); });
}

} // namespace

// A change whose entry cannot be written is not made, and the run ends with its step's code even under
// -force: an overridden failure would let every later entry sit behind a number that was never written.
TEST_F(RunJournalTest, AFailedJournalWriteEndsTheRunWithTheStepsCodeEvenWhenForced)
{
    const JournalWriteRow rows[] = {
        {"a folder", ExitCode::TargetDirNotCreated,
         [](RunJournal& journal, const std::wstring& path) {
             MakeInstallDir made(journal, path, nullptr, MakeInstallDir::NoParents);
         }},
        {"a file", ExitCode::TargetFileWriteFailed,
         [](RunJournal& journal, const std::wstring& path) {
             WriteFileFromBuffer file(journal);
             file.Write(path, nullptr, 0);
         }},
        // The move is made only after its record; the folder to move stays where it is.
        {"the site folder's move", ExitCode::RenameExistingDirRejected,
         [](RunJournal& journal, const std::wstring& path) { RecordMoveInJournal(journal, path + L"-old", path); }},
    };
    for (const JournalWriteRow& row : rows)
    {
        SCOPED_TRACE(row.step);
        InstallerState().force = true;
        const std::wstring service = UnitService(L"Failing");
        const std::wstring path = dir.Join(L"failing");
        RunJournal journal(service, false);
        EXPECT_EQ(ChangeWithFailingJournal(row, journal, path), row.exitCode);
        EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << "the change was made";
        EXPECT_EQ(InstallerState().warnings, 0u) << "the failure was overridden";
        EXPECT_EQ(JournalText(service), L"");
        EXPECT_FALSE(JournalRecordsCompletedMove(service, path + L"-old", path)) << "the failed move was recorded";
        EXPECT_EQ(journal.Record(ExitCode::RegistryKeyFailed, UninstallCommand::StopSvc, service), 0u)
            << "the failed entry took a number";
    }
}

// A journal is the site's, whichever naming finds it: the one an earlier version left under the former naming's
// name is undone for the current naming too, and goes with the site's.
TEST_F(RunJournalTest, TheFormerNamingsJournalIsStillFound)
{
    const std::wstring id = L"UnitFormer" + std::to_wstring(GetCurrentProcessId());
    const std::wstring formerKey = RunJournalKeyPath(L"Halvern-" + id);
    {
        Ravix::UniqueHKey key;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, formerKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_32KEY,
                                  nullptr, key.put(), nullptr),
                  ERROR_SUCCESS);
        const std::wstring entry = L" -delFile=C:\\x";
        ASSERT_EQ(RegSetValueExW(key.get(), L"0000", 0, REG_SZ, reinterpret_cast<const BYTE*>(entry.c_str()),
                                 static_cast<DWORD>((entry.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }
    for (const std::wstring& site : {L"Tandrel SSH Server - " + id, L"Halvern-" + id})
    {
        const std::optional<InterruptedRun> run = ReadSiteRunJournal(site);
        ASSERT_TRUE(run) << site;
        EXPECT_EQ(run->commands, L" -delFile=C:\\x") << site;
    }
    EXPECT_TRUE(DeleteSiteRunJournal(L"Tandrel SSH Server - " + id));
    EXPECT_FALSE(testsupport::MachineKeyExists(formerKey));
    EXPECT_FALSE(ReadSiteRunJournal(L"Halvern-" + id));
}

// The current naming's journal is the one a run of this version writes, and is the one found first.
TEST_F(RunJournalTest, TheSitesOwnJournalComesFirst)
{
    const std::wstring id = L"UnitOwn" + std::to_wstring(GetCurrentProcessId());
    const std::wstring site = L"Tandrel SSH Server - " + id;
    RunJournal journal(RunJournalName(site), false);
    journal.Record(ExitCode::RegistryKeyFailed, UninstallCommand::StopSvc, L"own");
    EXPECT_EQ(RunJournalName(site), L"TnSshServer-" + id);
    EXPECT_EQ(ReadSiteRunJournal(L"Halvern-" + id)->commands, L" \"-stopSvc=own\"");
}

namespace {

decltype(&::GetSecurityInfo) realGetSecurityInfo = nullptr;
// Every key read is owned by the Users group, as a key a standard user created first would be.
DWORD WINAPI OwnedByUsers(HANDLE handle, SE_OBJECT_TYPE type, SECURITY_INFORMATION info, PSID* owner, PSID* group,
                          PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor)
{
    const DWORD status = realGetSecurityInfo(handle, type, info, owner, group, dacl, sacl, descriptor);
    static BYTE users[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof users;
    if (status == ERROR_SUCCESS && owner && CreateWellKnownSid(WinBuiltinUsersSid, nullptr, users, &size))
        *owner = users;
    return status;
}

TN_SEAM_CALL std::optional<InterruptedRun> ReadOwnedByUsers(const std::wstring& service)
{
    testsupport::ImportHook<decltype(&::GetSecurityInfo)> hook("GetSecurityInfo", &OwnedByUsers);
    realGetSecurityInfo = hook.Original();
    return ReadRunJournal(service);
}

TN_SEAM_CALL bool MoveRecordedInKeyOwnedByUsers(const std::wstring& service, const std::wstring& from,
                                                const std::wstring& to)
{
    testsupport::ImportHook<decltype(&::GetSecurityInfo)> hook("GetSecurityInfo", &OwnedByUsers);
    realGetSecurityInfo = hook.Original();
    return JournalRecordsCompletedMove(service, from, to);
}

TN_SEAM_CALL DWORD JournalIntoKeyOwnedByUsers(const std::wstring& service)
{
    testsupport::ImportHook<decltype(&::GetSecurityInfo)> hook("GetSecurityInfo", &OwnedByUsers);
    realGetSecurityInfo = hook.Original();
    return testsupport::ExitCodeOf([&] { const RunJournal journal(service, false); });
}

} // namespace

// A journal key that someone other than an administrator owns is never replayed, and the run never journals
// into one; under Wine every key is the administrator's, so the owner comes through the seam.
TEST_F(RunJournalTest, AJournalKeyWithAnUntrustedOwnerIsNotReplayedNorWritten)
{
    const std::wstring service = UnitService(L"Owner");
    RunJournal journal(service, false);
    journal.Record(ExitCode::RegistryKeyFailed, UninstallCommand::StopSvc, service);
    EXPECT_EQ(ReadRunJournal(service)->untrustedOwner, L"");

    const std::optional<InterruptedRun> refused = ReadOwnedByUsers(service);
    ASSERT_TRUE(refused.has_value());
    EXPECT_NE(refused->untrustedOwner.find(L"S-1-5-32-545"), std::wstring::npos) << refused->untrustedOwner.c_str();
    EXPECT_EQ(refused->commands, L"");

    // Nor is its record of a move taken as a move an interrupted run made.
    const std::wstring moved = dir.Join(L"moved");
    ASSERT_TRUE(CreateDirectoryW(moved.c_str(), nullptr));
    RecordMoveInJournal(journal, moved + L"-old", moved);
    EXPECT_TRUE(JournalRecordsCompletedMove(service, moved + L"-old", moved));
    EXPECT_FALSE(MoveRecordedInKeyOwnedByUsers(service, moved + L"-old", moved));

    EXPECT_EQ(JournalIntoKeyOwnedByUsers(UnitService(L"OwnerNew")), ExitCode::RegistryKeyFailed);
}
