// CancelDeleteOnReboot reads a copy of "PendingFileRenameOperations" that it refreshes only after the
// value's key reports a change, and takes the guarded edit only when the copy holds a deletion of the
// path: what it withdraws must be exactly what the guarded edit withdraws, changes by other processes
// included (this prefix is private to the test).
#include "winsys/DeleteOnReboot.h"
#include "tests/fixtures/guarded_editor/GuardedEditorProcess.h"
#include "tests/fixtures/guarded_editor/PendingValue.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace Ravix;
using guarded_fixture::GuardedEditorProcess;
using guarded_fixture::NamedEvent;
using guarded_test::PendingOperationsRestore;
using guarded_test::ReadPending;

namespace {

using Existence = DeleteOnReboot::PathExistence;
using List = std::optional<StringList>;

constexpr DWORD OtherProcessTimeLimitMs = 60000;

struct CancelCase
{
    const char* name;
    StringList before;
    const wchar_t* path; // absent from the disk
    List after;
};

std::ostream& operator<<(std::ostream& os, const CancelCase& c)
{
    return os << c.name;
}

class WatchedCancel : public testing::TestWithParam<CancelCase>
{};

TEST_P(WatchedCancel, WithdrawsWhatTheGuardedEditWithdraws)
{
    const CancelCase& c = GetParam();
    for (const Existence existence : {Existence::Unknown, Existence::Absent})
    {
        SCOPED_TRACE(existence == Existence::Absent ? "known to be absent" : "existence unknown");
        PendingOperationsRestore restore;
        PendingOperationsRestore::Set(c.before);
        EXPECT_TRUE(CancelDeleteOnReboot(c.path, existence));
        EXPECT_EQ(ReadPending(), c.after);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, WatchedCancel,
    testing::Values(
        CancelCase{
            "OtherLetterCase", {LR"(\??\C:\tn-watch\Dir\A.dll)", L""}, LR"(c:\TN-WATCH\dir\a.DLL)", std::nullopt},
        CancelCase{
            "LongPathPrefixAndNoNtPrefix", {LR"(C:\tn-watch\a.dll)", L""}, LR"(\\?\C:\tn-watch\a.dll)", std::nullopt},
        CancelCase{
            "OnlyThePathsDeletion",
            {LR"(\??\C:\tn-watch\a.dll)", L"", LR"(\??\C:\tn-watch\b.dll)", L"", LR"(\??\C:\tn-watch\a.dll)", L""},
            LR"(C:\tn-watch\a.dll)",
            StringList{LR"(\??\C:\tn-watch\b.dll)", L""}},
        CancelCase{"RenameOfThePathUntouched",
                   {LR"(\??\C:\tn-watch\a.dll)", LR"(\??\C:\tn-watch\b.dll)"},
                   LR"(C:\tn-watch\a.dll)",
                   StringList{LR"(\??\C:\tn-watch\a.dll)", LR"(\??\C:\tn-watch\b.dll)"}}),
    [](const testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

// Schedules the deletions in a second process and waits until it has done so.
void ScheduleInOtherProcess(const std::vector<std::wstring>& paths)
{
    NamedEvent start(L"schedule-start"), done(L"schedule-done");
    std::vector<std::wstring> args = {L"schedule", start.Name(), done.Name()};
    args.insert(args.end(), paths.begin(), paths.end());
    GuardedEditorProcess other(args);
    start.Set();
    DWORD exitCode = 1;
    ASSERT_TRUE(other.Wait(OtherProcessTimeLimitMs, exitCode));
    ASSERT_EQ(exitCode, 0u) << other.Output();
}

TEST(WatchedCancelOfAnotherProcess, DeletionScheduledAfterTheCopyWasReadIsWithdrawn)
{
    PendingOperationsRestore restore;
    const StringList kept = {LR"(\??\C:\tn-watch\kept.dll)", L""};
    PendingOperationsRestore::Set(kept);
    const std::wstring file = LR"(C:\tn-watch\late.dll)";
    const std::wstring other = LR"(C:\tn-watch\other.dll)";

    // Nothing to withdraw yet: the copy is read here.
    EXPECT_TRUE(CancelDeleteOnReboot(file, Existence::Absent));
    EXPECT_EQ(ReadPending(), kept);

    ScheduleInOtherProcess({file, other});
    EXPECT_TRUE(CancelDeleteOnReboot(file, Existence::Absent));
    EXPECT_EQ(ReadPending(), (StringList{kept[0], kept[1], L"\\??\\" + other, L""}));

    // The value removed by someone else and written again.
    PendingOperationsRestore::Set(std::nullopt);
    EXPECT_TRUE(CancelDeleteOnReboot(other, Existence::Absent));
    EXPECT_EQ(ReadPending(), std::nullopt);
    ScheduleInOtherProcess({other});
    EXPECT_TRUE(CancelDeleteOnReboot(other, Existence::Absent));
    EXPECT_EQ(ReadPending(), std::nullopt);
}

} // namespace
