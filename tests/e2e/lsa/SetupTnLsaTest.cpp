// The authentication package set up for real in the prefix: the copy in the native system directory, the
// list entry and the shared count, a second site, older and newer copies already there, and the rollback.
#include "LsaMachine.h"

#include <memory>

#include "core/InstallerState.h"
#include "InstallLib/FileMajorVersion.h"
#include "InstallLib/SetupTnLsa.h"
#include "testsupport/ConsoleCapture.h"
#include "testsupport/ImportSeam.h"
#include "testsupport/MachineSnapshot.h"
#include "testsupport/TestEnv.h"

using namespace lsa_test;
using testsupport::ConsoleCapture;
using testsupport::MachineSnapshot;
using testsupport::SnapshotAreas;

namespace {

// The tests compare the whole captured output with these lines, so SettingUpLine alone proves that
// no rollback ran, and both in this order prove that one did.
const std::wstring SettingUpLine = L"Setting up authentication package 'TnLsa.dll'";
const std::wstring RollbackLine = L"Rollback: reverting previously set up authentication package 'TnLsa.dll'";

FILETIME OldTime()
{
    // SYSTEMTIME puts the day of the week before the day, so this is 3 February 2001, 04:05:06;
    // the 0 for the weekday is ignored in the conversion.
    SYSTEMTIME system{2001, 2, 0, 3, 4, 5, 6, 0};
    FILETIME time{};
    SystemTimeToFileTime(&system, &time);
    return time;
}

// The ASSERT leaves only this helper when the file cannot be opened; the calling test is marked
// failed but runs on.
void SetWriteTime(const std::wstring& path, const FILETIME& time)
{
    HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
}

// Joins the two halves into one 64-bit number that can be compared directly. The result of the
// query is not checked, so a file that cannot be read gives the zeros data starts with.
ULONGLONG WriteTime(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
    return (ULONGLONG(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

// A set-up that another site made and committed before.
void SetUpCommitted()
{
    RunJournal noJournal = RunJournal::Unrecorded();
    SetupTnLsa earlier(noJournal, UnpackedTnLsa(), EarlierSite);
    // Without Commit the destructor would roll the set-up back at the end of this function.
    earlier.Commit();
    // Forgets the command this set-up recorded, so that Commands() in a test shows just what the
    // later set-up adds.
    InstallerState().uninstallCommands.clear();
}

// DeleteFileW fails with "access denied" for paths ending in failFor (as for a file LSA has loaded).
std::wstring deleteFailsFor;
// Set by InUseHook; SelectiveDeleteFile passes on to it whatever it does not refuse.
decltype(&::DeleteFileW) realDeleteFile = nullptr;
BOOL WINAPI SelectiveDeleteFile(LPCWSTR path)
{
    const std::wstring text = path;
    // An empty suffix refuses nothing. The length is compared first because the pointer arithmetic
    // would otherwise start before the text. With L"\\TnLsa.dll" the last 10 characters are
    // compared, ignoring case.
    if (!deleteFailsFor.empty() && text.size() >= deleteFailsFor.size() &&
        _wcsicmp(text.c_str() + text.size() - deleteFailsFor.size(), deleteFailsFor.c_str()) == 0)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return realDeleteFile(path);
}

// Makes matching deletions fail for as long as the object lives. The suffix and the real function
// are globals because a plain WINAPI function can carry no state, so two of these objects must not
// overlap.
class InUseHook
{
public:
    explicit InUseHook(const std::wstring& suffix)
    {
        deleteFailsFor = suffix;
        realDeleteFile = hook_.Original();
    }
    // The body runs before hook_ is destroyed, so a deletion in between already goes to the real
    // function.
    ~InUseHook() { deleteFailsFor.clear(); }

private:
    // Its initialiser runs before the constructor body, which is why the body can ask it for
    // Original().
    testsupport::ImportHook<decltype(&::DeleteFileW)> hook_{"DeleteFileW", &SelectiveDeleteFile};
};

// Pending deletion of a file of that name in the system directory (the entry names it as
// \??\C:\windows\system32\..., whatever view this process has of the directory).
bool IsScheduledForDeletion(const std::vector<std::wstring>& pending, const std::wstring& path)
{
    // Keeps the last backslash and the name: C:\x\a.tmp becomes \system32\a.tmp. The path must
    // contain a backslash, or substr throws.
    const std::wstring suffix = L"\\system32" + path.substr(path.rfind(L'\\'));
    // The list holds pairs of source and target, and an empty target means deletion. The bound i +
    // 1 skips a last entry without a partner.
    for (size_t i = 0; i + 1 < pending.size(); i += 2)
    {
        const std::wstring& from = pending[i];
        if (pending[i + 1].empty() && from.rfind(L"\\??\\", 0) == 0 && from.size() >= suffix.size() &&
            _wcsicmp(from.c_str() + from.size() - suffix.size(), suffix.c_str()) == 0)
            return true;
    }
    return false;
}

class SetupTnLsaTest : public LsaMachineTest
{};

} // namespace

TEST_F(SetupTnLsaTest, FirstSetUpCopiesToTheNativeSystemDirectoryListsAndCounts)
{
    // Declared outside the inner block so that it also catches what the destructor of the
    // operation prints.
    ConsoleCapture console;
    {
        SetupTnLsa operation(noJournal, UnpackedTnLsa(), ThisSite);
        EXPECT_EQ(console.Lines(), Lines{SettingUpLine});
        // Checked before Commit: the constructor itself records the command for the uninstaller.
        EXPECT_EQ(Commands(), L" -rmTnLsa=yes");
        operation.Commit();
    }
    EXPECT_EQ(ContentOf(NativeCopy()), ContentOf(Source()));
    if (testsupport::TestEnv::Is64BitPrefix())
    {
        EXPECT_FALSE(Exists(RedirectedCopy())) << "the copy belongs in system32, not in syswow64";
        EXPECT_FALSE(CountKeyIn64BitView()) << "the count lives in the 32-bit view";
    }
    EXPECT_EQ(RefCount(), 1u);
    // Comparing the whole list shows that the new entry goes to the end and the existing ones keep
    // their order.
    std::vector<std::wstring> expected = originalPackages;
    expected.push_back(L"TnLsa");
    EXPECT_EQ(AuthenticationPackages(), expected);
    EXPECT_EQ(console.Lines(), Lines{SettingUpLine}) << "committed: nothing rolled back";
}

TEST_F(SetupTnLsaTest, SecondSiteOnlyCountsAndItsRollbackOnlyUncounts)
{
    SetUpCommitted();
    // The time from 2001 serves as a marker: copying the DLL again would replace it with the time
    // of the source file.
    SetWriteTime(NativeCopy(), OldTime());
    const ULONGLONG installedTime = WriteTime(NativeCopy());
    ConsoleCapture console;
    {
        // Never committed, so leaving the block rolls it back: the count goes from 1 to 2 and back
        // to 1, while the file and the list entry stay for the earlier site.
        SetupTnLsa second(noJournal, UnpackedTnLsa(), ThisSite);
        EXPECT_EQ(RefCount(), 2u);
        EXPECT_EQ(WriteTime(NativeCopy()), installedTime) << "the same version is not copied again";
        EXPECT_EQ(Occurrences(AuthenticationPackages(), L"TnLsa"), 1u);
        EXPECT_EQ(Commands(), L" -rmTnLsa=yes");
    }
    EXPECT_EQ(console.Lines(), (Lines{SettingUpLine, RollbackLine}));
    EXPECT_EQ(RefCount(), 1u);
    EXPECT_EQ(WriteTime(NativeCopy()), installedTime);
    EXPECT_EQ(Occurrences(AuthenticationPackages(), L"TnLsa"), 1u);
}

TEST_F(SetupTnLsaTest, RollbackOfTheOnlySetUpLeavesTheMachineAsBeforeWithTheCountAtZero)
{
    const MachineSnapshot before = MachineSnapshot::Take(SnapshotAreas::Default());
    ConsoleCapture console;
    {
        SetupTnLsa operation(noJournal, UnpackedTnLsa(), ThisSite);
        ASSERT_TRUE(Exists(NativeCopy()));
    }
    EXPECT_EQ(console.Lines(), (Lines{SettingUpLine, RollbackLine}));
    EXPECT_FALSE(Exists(NativeCopy()));
    EXPECT_EQ(Occurrences(AuthenticationPackages(), L"TnLsa"), 0u);
    EXPECT_EQ(RefCount(), 0u) << "the value is never deleted";
    EXPECT_TRUE(AsideFiles().empty());
    // The key with the count is left out of the comparison because it remains, with the value 0;
    // anything else that differs fails the test.
    EXPECT_EQ(before.Diff(MachineSnapshot::Take(SnapshotAreas::Default()), {L"HKLM*\\SOFTWARE\\Tandrel\\TnLsa*"}), "");
}

TEST_F(SetupTnLsaTest, NoRollbackKeepsTheSetUp)
{
    // The operation below is not committed either, so this flag is all that keeps its destructor
    // from reverting.
    InstallerState().noRollback = true;
    ConsoleCapture console;
    {
        SetupTnLsa operation(noJournal, UnpackedTnLsa(), ThisSite);
    }
    EXPECT_EQ(console.Lines(), Lines{SettingUpLine});
    EXPECT_TRUE(Exists(NativeCopy()));
    EXPECT_EQ(RefCount(), 1u);
    EXPECT_EQ(Occurrences(AuthenticationPackages(), L"TnLsa"), 1u);
}

TEST_F(SetupTnLsaTest, AnOlderCopyIsMovedAsideAndReplacedAtOnce)
{
    // Puts major version 10 in place, lower than the 11 being set up, which is what triggers the
    // replacement.
    CopyOrFail(TestTnLsa(10), NativeCopy());
    {
        SetupTnLsa operation(noJournal, UnpackedTnLsa(), ThisSite);
        operation.Commit();
    }
    EXPECT_EQ(FileMajorVersion(NativeCopy()), 11u);
    EXPECT_EQ(ContentOf(NativeCopy()), ContentOf(Source()));
    EXPECT_TRUE(AsideFiles().empty()) << "an older copy nobody has loaded is deleted at once";
    EXPECT_TRUE(PendingRenames().empty());
    EXPECT_EQ(RefCount(), 1u);
}

TEST_F(SetupTnLsaTest, AnOlderCopyStillLoadedIsDeletedAtRestart)
{
    CopyOrFail(TestTnLsa(10), NativeCopy());
    const std::string olderContent = ContentOf(NativeCopy());
    {
        // Declared before the operation and so destroyed after it, which covers the constructor,
        // Commit and the destructor. The suffix matches the old copy after it was moved aside, not
        // TnLsa.dll itself.
        InUseHook inUse(L".tmp");
        SetupTnLsa operation(noJournal, UnpackedTnLsa(), ThisSite);
        operation.Commit();
    }
    EXPECT_EQ(FileMajorVersion(NativeCopy()), 11u);
    const std::vector<std::wstring> aside = AsideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ContentOf(aside[0]), olderContent);
    EXPECT_TRUE(IsScheduledForDeletion(PendingRenames(), aside[0])) << aside[0];
}

TEST_F(SetupTnLsaTest, ANewerCopyStaysAndIsCounted)
{
    // Major version 12 is above the 11 being set up, so the file is kept, yet this site is still
    // counted and the package listed.
    CopyOrFail(TestTnLsa(12), NativeCopy());
    const std::string newerContent = ContentOf(NativeCopy());
    {
        SetupTnLsa operation(noJournal, UnpackedTnLsa(), ThisSite);
        EXPECT_EQ(RefCount(), 1u);
        EXPECT_EQ(Occurrences(AuthenticationPackages(), L"TnLsa"), 1u);
        operation.Commit();
    }
    EXPECT_EQ(ContentOf(NativeCopy()), newerContent);
    EXPECT_TRUE(AsideFiles().empty());
}

TEST_F(SetupTnLsaTest, RemovingACopyInUseRenamesItAndSchedulesItsDeletion)
{
    SetUpCommitted();
    {
        // Only a deletion under the original name fails. Renaming is not hooked, so the file can
        // still make way, as a loaded DLL can.
        InUseHook inUse(L"\\TnLsa.dll");
        RemoveTnLsa(EarlierSite);
    }
    EXPECT_FALSE(Exists(NativeCopy()));
    EXPECT_EQ(Occurrences(AuthenticationPackages(), L"TnLsa"), 0u);
    EXPECT_EQ(RefCount(), 0u);
    const std::vector<std::wstring> aside = AsideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(IsScheduledForDeletion(PendingRenames(), aside[0])) << aside[0];
}

TEST_F(SetupTnLsaTest, RemovingACopyAlreadyGoneStillUnlistsIt)
{
    SetUpCommitted();
    // Takes the file away behind the installer's back; the removal must still bring the count from
    // 1 to 0.
    ASSERT_TRUE(DeleteFileW(NativeCopy().c_str()));
    EXPECT_NO_THROW(RemoveTnLsa(EarlierSite));
    EXPECT_EQ(Occurrences(AuthenticationPackages(), L"TnLsa"), 0u);
    EXPECT_EQ(RefCount(), 0u);
    EXPECT_TRUE(AsideFiles().empty());
    EXPECT_TRUE(PendingRenames().empty());
}
