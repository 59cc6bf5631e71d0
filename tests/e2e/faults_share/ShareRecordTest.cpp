// The shared count of the authentication package with two sites installed, when a removal is interrupted or
// cannot give its share back: "RefCount" equals the number of installed sites after every row, and the site
// either keeps an uninstall entry that can be run again or is gone with nothing counted for it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "core/TnLsaMutex.h"
#include "core/TnLsaShare.h"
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

// Signals every change below the count's key (the count and the share records), from its creation on.
class CountKeyWatch
{
public:
    CountKeyWatch()
    {
        HKEY raw = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, CountKey.c_str(), 0, KEY_NOTIFY | KEY_WOW64_32KEY, &raw) ==
            ERROR_SUCCESS)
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
    CountKeyWatch watch;
    const ProcessResult first = StartUninstallAsAdministrator(LabSite);
    ASSERT_EQ(first.exitCode, ResultFollows) << Printable(first);
    ASSERT_TRUE(watch.WaitUntil([] { return ShareRecord(LabSite) == 0u && RefCount() == 1u; }))
        << "the share was never given back";
    KillWorkingCopies();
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
        const LockHolder holder(std::wstring(TnLsaMutex::Name), TnLsaMutex::AcquireTimeoutMs + 10000);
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
    ExpectSharedStateFor({DefaultSite});
}
