// Guarded edits of the machine's real "PendingFileRenameOperations" (this prefix is private to the test).
#include "winsys/DeleteOnReboot.h"
#include "winsys/Transaction.h"
#include "tests/fixtures/guarded_editor/GuardedEditorProcess.h"
#include "tests/fixtures/guarded_editor/PendingValue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

using namespace Ravix;
using guarded_fixture::GuardedEditorProcess;
using guarded_fixture::NamedEvent;

namespace {

using guarded_test::PendingOperationsRestore;
using guarded_test::ReadPending;

// Exercises scheduling and cancelling of delete-on-reboot entries against the live registry value,
// reading it back after each edit. One group checks that a schedule followed by a cancel is a
// round trip; another test lets this process and a helper cancel different paths at once; the last
// group has the helper hold the guard mutex and measures how long a call waits. Named events order
// the two processes, and a PendingOperationsRestore is created in each test before the value is
// set or edited.
std::wstring TempFile(const wchar_t* name)
{
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    std::wstring path = std::wstring(dir) + name;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(file);
    wchar_t longPath[MAX_PATH];
    // GetLongPathNameW needs an existing file, so it comes after the creation. It expands 8.3
    // components the temp folder may contain; the schedule test looks for the returned path in the
    // value verbatim.
    GetLongPathNameW(path.c_str(), longPath, MAX_PATH);
    return longPath;
}

struct StartState
{
    const char* name;
    // nullopt means that the value does not exist, which is a different state from an existing but
    // empty list.
    std::optional<StringList> pending;
};

// GoogleTest prints a parameter through this operator; without it, failure messages would show the
// raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const StartState& s)
{
    return os << s.name;
}

class ScheduleThenCancel : public testing::TestWithParam<StartState>
{};

TEST_P(ScheduleThenCancel, LeavesTheValueAsItWas)
{
    PendingOperationsRestore restore;
    PendingOperationsRestore::Set(GetParam().pending);
    const std::wstring file = TempFile(L"tn-guarded-scheduled.dll");

    ASSERT_TRUE(ScheduleDeleteOnReboot(file));
    const std::optional<StringList> scheduled = ReadPending();
    ASSERT_TRUE(scheduled.has_value());
    // The value is a flat list of pairs, source then target, and an empty target means deletion.
    // Searching for the two adjacent strings finds the entry wherever it stands among other
    // operations.
    const StringList deletion = {L"\\??\\" + file, L""};
    const auto pair = std::search(scheduled->begin(), scheduled->end(), deletion.begin(), deletion.end());
    EXPECT_NE(pair, scheduled->end()) << testing::PrintToString(*scheduled);

    EXPECT_TRUE(CancelDeleteOnReboot(file));
    // The optional is compared, not just the list: starting from "absent", the cancel has to
    // remove the value again, since an empty list would not equal nullopt.
    EXPECT_EQ(ReadPending(), GetParam().pending);
    DeleteFileW(file.c_str());
}

// The second state holds a deletion and a rename whose target starts with "!", the mark for
// replacing an existing file, so both kinds of foreign entry must survive unchanged.
INSTANTIATE_TEST_SUITE_P(States, ScheduleThenCancel,
                         testing::Values(StartState{"absent", std::nullopt},
                                         StartState{"other operations", StringList{LR"(\??\C:\tn-other\old.dll)", L"",
                                                                                   LR"(\??\C:\tn-other\new.dll)",
                                                                                   LR"(!\??\C:\tn-other\x.dll)"}}));

TEST(CancelDeleteOnReboot, ConcurrentCancelsOfTwoProcessesAllLand)
{
    constexpr int PathsPerProcess = 40;
    PendingOperationsRestore restore;
    StringList pending;
    std::vector<std::wstring> mine, theirs;
    for (int i = 0; i < PathsPerProcess; ++i)
    {
        mine.push_back(L"C:\\tn-guarded\\mine-" + std::to_wstring(i) + L".dll");
        theirs.push_back(L"C:\\tn-guarded\\theirs-" + std::to_wstring(i) + L".dll");
    }
    // The entries alternate (mine-0, theirs-0, mine-1, ...), so each process removes pairs from
    // between the other's. With 40 paths each that is 80 pairs, 160 strings, before the kept pair.
    // An edit written back from a stale copy would bring back entries the other process had
    // removed.
    for (int i = 0; i < PathsPerProcess; ++i)
        for (const auto* path : {&mine[i], &theirs[i]})
        {
            pending.push_back(L"\\??\\" + *path);
            pending.push_back(L"");
        }
    const StringList kept = {LR"(\??\C:\tn-guarded\kept.dll)", L""};
    pending.insert(pending.end(), kept.begin(), kept.end());
    PendingOperationsRestore::Set(pending);

    NamedEvent start(L"start");
    std::vector<std::wstring> args = {L"cancel", start.Name()};
    args.insert(args.end(), theirs.begin(), theirs.end());
    GuardedEditorProcess other(args);
    // Set only once the helper exists, so that its cancels can overlap with the loop below.
    start.Set();
    for (const auto& path : mine)
        EXPECT_TRUE(DeleteOnReboot(path).Cancel());
    DWORD exitCode = 0;
    // The helper must have ended before the value is read, or its remaining entries would be taken
    // for lost edits.
    ASSERT_TRUE(other.Wait(120000, exitCode));
    EXPECT_EQ(exitCode, 0u) << other.Output();
    EXPECT_EQ(ReadPending(), kept);
}

// A second process holds the guard mutex while "editing"; the values here are never written.
struct HoldCase
{
    const char* name;
    DWORD holdMs;
    bool schedule; // ScheduleDeleteOnReboot instead of DeleteOnReboot::Cancel
    bool succeeds;
    // Both bounds are inclusive and cover only the call under test, not the start of the helper.
    DWORD minElapsedMs;
    DWORD maxElapsedMs;
};

std::ostream& operator<<(std::ostream& os, const HoldCase& c)
{
    return os << c.name;
}

class GuardMutexHeld : public testing::TestWithParam<HoldCase>
{};

TEST_P(GuardMutexHeld, WaitsUpTo5000Ms)
{
    if (TransactedRegistryAvailable())
        GTEST_SKIP() << "the system has registry transactions; the guard mutex is not used";
    const HoldCase& c = GetParam();
    PendingOperationsRestore restore;
    const std::wstring file = TempFile(L"tn-guarded-held.dll");
    NamedEvent held(L"held");
    GuardedEditorProcess holder({L"hold", std::to_wstring(c.holdMs), held.Name()});
    // The clock may start only when the helper has the mutex; otherwise the call could acquire it
    // first and return without waiting.
    ASSERT_EQ(WaitForSingleObject(held.Get(), 30000), WAIT_OBJECT_0);

    const DWORD start = GetTickCount();
    std::wstring failure;
    // The two functions report a timeout differently, one by returning false and the other by
    // throwing. Both are reduced to a string here, with empty meaning success.
    if (c.schedule)
    {
        if (!ScheduleDeleteOnReboot(file))
            failure = L"failed";
    }
    else
    {
        try
        {
            DeleteOnReboot(file).Cancel();
        }
        catch (const DeleteOnReboot::MutexAcquireTimeout& e)
        {
            failure = e.Description();
        }
    }
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to 0x00000100
    // gives 0x200, 512 ms.
    const DWORD elapsed = GetTickCount() - start;

    if (c.succeeds)
        EXPECT_EQ(failure, L"");
    else
        EXPECT_EQ(failure, c.schedule ? L"failed" : L"Unable to acquire exclusive access.");
    EXPECT_GE(elapsed, c.minElapsedMs);
    EXPECT_LE(elapsed, c.maxElapsedMs);
    DWORD exitCode = 1;
    EXPECT_TRUE(holder.Wait(30000, exitCode));
    EXPECT_EQ(exitCode, 0u) << holder.Output();
    DeleteFileW(file.c_str());
}

// A 1500 ms hold ends well inside the 5000 ms limit: at least 1000 ms shows that the call waited,
// and at most 4500 that it went on before the limit. A 6000 ms hold outlasts the limit, so the
// call must give up after about 5000 ms; 4900 leaves room for the coarse tick counter.
INSTANTIATE_TEST_SUITE_P(Holders, GuardMutexHeld,
                         testing::Values(HoldCase{"CancelWaitsForAShortHolder", 1500, false, true, 1000, 4500},
                                         HoldCase{"CancelGivesUpOnALongHolder", 6000, false, false, 4900, 6500},
                                         HoldCase{"ScheduleWaitsForAShortHolder", 1500, true, true, 1000, 4500},
                                         HoldCase{"ScheduleGivesUpOnALongHolder", 6000, true, false, 4900, 6500}),
                         [](const testing::TestParamInfo<HoldCase>& info) { return std::string(info.param.name); });

} // namespace
