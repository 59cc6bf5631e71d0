// Failures of the authentication package set-up, reached through the test seam or a second process: exit
// code 115 with the failure's text, and what had been changed undone as far as the failure allows.
#include "LsaMachine.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

#include "foundation/TextConversion.h"
#include "foundation/WindowsErrorText.h"
#include "core/ExitCodes.h"
#include "core/InstallerState.h"
#include "InstallLib/SetupTnLsa.h"
#include "testsupport/ConsoleCapture.h"
#include "testsupport/ImportSeam.h"
#include "testsupport/MachineSnapshot.h"
#include "testsupport/MessageBoxSeam.h"
#include "testsupport/NamedObjectSeams.h"
#include "testsupport/ProcessRunner.h"
#include "testsupport/ScopedHandles.h"
#include "testsupport/TestEnv.h"

using namespace lsa_test;
using testsupport::ConsoleCapture;
using testsupport::ImportHook;
using testsupport::MachineSnapshot;
using testsupport::SnapshotAreas;

namespace {

// Makes chosen steps of the set-up fail and checks the exit code, the console text and the state
// the machine is left in. A test describes the failing calls in a FailurePlan; SetUpFailing puts
// it into force while import hooks send five Win32 calls through the Planned functions, which
// answer "access denied" or pass the call on. The plan and the original pointers are globals
// because such functions have fixed Win32 signatures and no room for a context. Other tests use a
// second process that holds the lock, a changed or opened source file, or a hook of their own.
const std::wstring ErrorPrefix = L"ERROR: Setting up authentication package failed: ";
// The count key is left behind with the count back at its old value (0 on a fresh machine), and with it the
// product key above it, which outlives every site.
const std::vector<std::wstring> CountKey = {L"HKLM*\\SOFTWARE\\Tandrel", L"HKLM*\\SOFTWARE\\Tandrel\\TnLsa*"};

// Builds the text expected for a call refused by the plan: Denied(L"CreateFile()") gives
// "CreateFile() failed: Windows error 5: " and then the system's text, which is looked up rather
// than written out here.
std::wstring Denied(const wchar_t* call)
{
    return std::wstring(call) + L" failed: Windows error 5: " + SystemErrorText(ERROR_ACCESS_DENIED);
}

bool EndsWith(const std::wstring& text, const std::wstring& suffix)
{
    // The length test comes first because the subtraction would wrap for a text shorter than the
    // suffix. Case is ignored, as in Windows file names. For "C:\a\TnLsa.dll" (14 characters) and
    // "\TnLsa.dll" (10) the comparison starts at index 4.
    return text.size() >= suffix.size() && _wcsicmp(text.c_str() + text.size() - suffix.size(), suffix.c_str()) == 0;
}

// Which platform calls fail, with ERROR_ACCESS_DENIED.
struct FailurePlan
{
    bool copy = false;
    bool tempName = false;
    bool moveAside = false; // MoveFileExW to the temporary name
    bool restore = false; // MoveFileExW from the temporary name back
    std::wstring deleteEndingIn; // DeleteFileW of paths ending so
    struct ValueRule
    {
        std::wstring name; // RegSetValueExW of this value...
        int fromCall = 1; // ...from its n-th call on
        // Calls seen so far for this value. It is part of the plan, so each new copy of a plan
        // starts counting at 0.
        int calls = 0;
    };
    std::vector<ValueRule> values;

    // The comma expression sets the flag and then yields the plan itself, so several failures can
    // be chained on one temporary, as in FailurePlan().Copy().Restore().
    FailurePlan& Copy() { return copy = true, *this; }
    FailurePlan& TempName() { return tempName = true, *this; }
    FailurePlan& MoveAside() { return moveAside = true, *this; }
    FailurePlan& Restore() { return restore = true, *this; }
    FailurePlan& DeleteEndingIn(std::wstring suffix) { return deleteEndingIn = std::move(suffix), *this; }
    FailurePlan& Value(std::wstring name, int fromCall = 1)
    {
        values.push_back({std::move(name), fromCall, 0});
        return *this;
    }
};
// Read by the Planned functions on every hooked call. A default plan fails nothing, so each call
// goes through to the original.
FailurePlan plan;

struct RealCalls
{
    decltype(&::CreateFileW) create;
    decltype(&::GetTempFileNameW) tempName;
    decltype(&::MoveFileExW) move;
    decltype(&::DeleteFileW) remove;
    decltype(&::RegSetValueExW) setValue;
} real;

// The system copy is a new file written there.
HANDLE WINAPI PlannedCreateFile(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES attributes,
                                DWORD disposition, DWORD flags, HANDLE templateFile)
{
    // The unpacked source has the same file name, so the name alone would not single out the
    // system copy; CREATE_NEW does.
    if (plan.copy && disposition == CREATE_NEW && EndsWith(path, L"\\TnLsa.dll"))
    {
        // The set-up reports the last error, so a planned failure must set it just as a real one
        // would.
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return real.create(path, access, share, attributes, disposition, flags, templateFile);
}

UINT WINAPI PlannedGetTempFileName(LPCWSTR dir, LPCWSTR prefix, UINT unique, LPWSTR out)
{
    if (plan.tempName)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        // GetTempFileNameW signals failure with 0.
        return 0;
    }
    return real.tempName(dir, prefix, unique, out);
}

BOOL WINAPI PlannedMoveFileEx(LPCWSTR from, LPCWSTR to, DWORD flags)
{
    // The target may be null in a MoveFileExW call, so it is checked before it is compared. The
    // two directions are told apart so that a plan can let the older copy be moved aside and still
    // refuse to bring it back.
    const bool toAside = to && EndsWith(to, L".tmp");
    const bool back = EndsWith(from, L".tmp") && to && EndsWith(to, L"\\TnLsa.dll");
    if ((plan.moveAside && toAside) || (plan.restore && back))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return real.move(from, to, flags);
}

BOOL WINAPI PlannedDeleteFile(LPCWSTR path)
{
    // Every path ends with an empty suffix, so without the first test a plan that names no file
    // would make every deletion fail.
    if (!plan.deleteEndingIn.empty() && EndsWith(path, plan.deleteEndingIn))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return real.remove(path);
}

LSTATUS WINAPI PlannedRegSetValueEx(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size)
{
    // The rule is taken by reference so that its counter lasts from call to call, and the counter
    // goes up only when the name matches. With Value(L"RefCount", 2) the first write counts 1 and
    // passes, the second counts 2 and is refused, and so is each one after it. A null name means
    // the key's default value and matches no rule. Registry functions return the error itself, so
    // the last error is not set.
    for (FailurePlan::ValueRule& rule : plan.values)
        if (name && _wcsicmp(name, rule.name.c_str()) == 0 && ++rule.calls >= rule.fromCall)
            return ERROR_ACCESS_DENIED;
    return real.setValue(key, name, reserved, type, data, size);
}

// The calls of the plan fail while this lives.
class PlannedFailures
{
public:
    explicit PlannedFailures(const FailurePlan& failures)
    {
        // The plan is copied, so the counters in a test's own case table stay untouched.
        plan = failures;
        // The hook members are already constructed when this body runs, so their originals can be
        // asked for here. The Planned functions need these pointers for every call they pass on,
        // which is why they are filled in before any set-up starts.
        real = {create_.Original(), tempName_.Original(), move_.Original(), remove_.Original(), setValue_.Original()};
    }
    // This body runs before the hook members are destroyed, so the hooks that still exist for a
    // moment work with an empty plan.
    ~PlannedFailures() { plan = FailurePlan{}; }

private:
    ImportHook<decltype(&::CreateFileW)> create_{"CreateFileW", &PlannedCreateFile};
    ImportHook<decltype(&::GetTempFileNameW)> tempName_{"GetTempFileNameW", &PlannedGetTempFileName};
    ImportHook<decltype(&::MoveFileExW)> move_{"MoveFileExW", &PlannedMoveFileEx};
    ImportHook<decltype(&::DeleteFileW)> remove_{"DeleteFileW", &PlannedDeleteFile};
    ImportHook<decltype(&::RegSetValueExW)> setValue_{"RegSetValueExW", &PlannedRegSetValueEx};
};

struct Outcome
{
    DWORD exitCode = 0;
    Lines console;
};

// One set-up under the plan; the operation, if constructed, is destroyed at once (its rollback).
Outcome SetUpFailing(const FailurePlan& failures)
{
    Outcome outcome;
    ConsoleCapture console;
    {
        PlannedFailures planned(failures);
        RunJournal noJournal = RunJournal::Unrecorded();
        // The operation is local to the lambda and never committed, so one that was constructed
        // rolls back while the plan is still in force. If the constructor throws, no destructor
        // runs, and the undoing seen by the tests was done inside the constructor.
        outcome.exitCode = ExitCodeOf([&] { SetupTnLsa operation(noJournal, UnpackedTnLsa(), ThisSite); });
    }
    outcome.console = console.Lines();
    return outcome;
}

// The text as consecutive console lines after "ERROR: " and the console text's start.
bool ReportsError(const Lines& console, const std::wstring& text)
{
    Lines expected;
    std::wstring full = ErrorPrefix + text;
    // Splits the text at line breaks, because the console is captured line by line. A text "a\nb"
    // becomes two expected lines, and only the first carries the prefix; with no break left,
    // substr takes the rest and the loop ends.
    for (size_t at = 0;;)
    {
        const size_t end = full.find(L'\n', at);
        expected.push_back(full.substr(at, end == std::wstring::npos ? end : end - at));
        if (end == std::wstring::npos)
            break;
        at = end + 1;
    }
    // The lines must match whole and directly follow one another, but other output may come before
    // or after them.
    return std::search(console.begin(), console.end(), expected.begin(), expected.end()) != console.end();
}

bool ReportsErrorStartingWith(const Lines& console, const std::wstring& start)
{
    // Searching backwards from position 0 can match only at the start of the line, which makes
    // this a prefix test.
    for (const std::wstring& line : console)
        if (line.rfind(ErrorPrefix + start, 0) == 0)
            return true;
    return false;
}

std::string Show(const Lines& lines)
{
    std::string text;
    for (const std::wstring& line : lines)
        text += WideToUtf8(line) + "\n";
    return text;
}

// The line that starts with first is followed by one that starts with second.
bool ReportsLinePair(const Lines& console, const std::wstring& first, const std::wstring& second)
{
    // Written as i + 1 < size so that an empty console gives no iterations; size() - 1 would wrap
    // around.
    for (size_t i = 0; i + 1 < console.size(); ++i)
        if (console[i].rfind(first, 0) == 0 && console[i + 1].rfind(second, 0) == 0)
            return true;
    return false;
}

class SetupTnLsaFailureTest : public LsaMachineTest
{};

} // namespace

TEST_F(SetupTnLsaFailureTest, OnAFreshMachineEveryFailureLeavesItAsBefore)
{
    const struct
    {
        const char* what;
        FailurePlan failures;
        std::wstring exactText; // or, when empty, the start of the text
        std::wstring textStart;
        bool sourceWithoutVersion;
    } cases[] = {
        {"copy fails", FailurePlan().Copy(), L"Installing new file to System32 failed: " + Denied(L"CreateFile()"), L"",
         false},
        {"list update fails", FailurePlan().Value(L"Authentication Packages"), L"",
         L"Registering authentication package failed: ", false},
        {"count update fails", FailurePlan().Value(L"RefCount"), L"", L"Increasing file reference count failed: ",
         false},
        {"source without version", FailurePlan(), L"", L"GetFileVersionInfoSize() failed: ", true},
    };
    for (const auto& c : cases)
    {
        // The file is changed before the snapshot is taken, so the change itself does not show up
        // as a difference.
        if (c.sourceWithoutVersion)
            testsupport::WriteFileBytes(Source(), "not a program");
        const MachineSnapshot before = MachineSnapshot::Take(SnapshotAreas::Default());
        const Outcome outcome = SetUpFailing(c.failures);
        EXPECT_EQ(outcome.exitCode, 115u) << c.what;
        if (!c.exactText.empty())
            EXPECT_TRUE(ReportsError(outcome.console, c.exactText)) << c.what << "\n" << Show(outcome.console);
        else
            EXPECT_TRUE(ReportsErrorStartingWith(outcome.console, c.textStart)) << c.what << "\n"
                                                                                << Show(outcome.console);
        // The count key is left out of the comparison because a failed set-up may leave it behind;
        // the count is checked by itself in the next line, where a missing value is as good as 0.
        EXPECT_EQ(before.Diff(MachineSnapshot::Take(SnapshotAreas::Default()), CountKey), "") << c.what;
        EXPECT_EQ(RefCount().value_or(0), 0u) << c.what;
        EXPECT_FALSE(Exists(NativeCopy())) << c.what;
        EXPECT_TRUE(AsideFiles().empty()) << c.what;
        EXPECT_EQ(Commands(), L"") << c.what;
        // Gives the next case a usable source again; deleting the count key then makes the machine
        // fresh for it.
        if (c.sourceWithoutVersion)
            CopyOrFail(BuiltTnLsa(), Source());
        DeleteCountKey();
    }
}

TEST_F(SetupTnLsaFailureTest, WithAnOlderCopyEveryFailurePutsItBack)
{
    const struct
    {
        const char* what;
        FailurePlan failures;
        std::wstring text;
    } cases[] = {
        {"copy fails", FailurePlan().Copy(), L"Installing new file to System32 failed: " + Denied(L"CreateFile()")},
        {"no temporary name", FailurePlan().TempName(),
         L"Moving existing file from System32 failed: " + Denied(L"GetTempFileName()")},
        {"move aside fails", FailurePlan().MoveAside(),
         L"Moving existing file from System32 failed: " + Denied(L"MoveFileExW()")},
    };
    // Placed once for all cases: each case has to put it back, or the next one would start without
    // it. In the first case the copy has already been moved aside when the failure comes, in the
    // other two it never leaves its place.
    CopyOrFail(TestTnLsa(10), NativeCopy());
    // The bytes are compared, not just the file's presence, since a new copy left under the same
    // name would also exist.
    const std::string older = ContentOf(NativeCopy());
    for (const auto& c : cases)
    {
        const MachineSnapshot before = MachineSnapshot::Take(SnapshotAreas::Default());
        const Outcome outcome = SetUpFailing(c.failures);
        EXPECT_EQ(outcome.exitCode, 115u) << c.what;
        EXPECT_TRUE(ReportsError(outcome.console, c.text)) << c.what << "\n" << Show(outcome.console);
        EXPECT_EQ(ContentOf(NativeCopy()), older) << c.what;
        EXPECT_TRUE(AsideFiles().empty()) << c.what;
        EXPECT_EQ(RefCount().value_or(0), 0u) << c.what;
        EXPECT_EQ(before.Diff(MachineSnapshot::Take(SnapshotAreas::Default()), CountKey), "") << c.what;
    }
}

// The list update is the last step that can fail: until it has succeeded the older copy is only moved aside,
// and its failure puts it back, whether or not other sites count on it.
TEST_F(SetupTnLsaFailureTest, WithAnOlderCopyAFailingListUpdatePutsItBack)
{
    CopyOrFail(TestTnLsa(10), NativeCopy());
    const std::string older = ContentOf(NativeCopy());
    for (const DWORD otherSites : {0u, 1u})
    {
        SetRefCount(otherSites);
        const MachineSnapshot before = MachineSnapshot::Take(SnapshotAreas::Default());
        const Outcome outcome = SetUpFailing(FailurePlan().Value(L"Authentication Packages"));
        EXPECT_EQ(outcome.exitCode, 115u) << otherSites;
        EXPECT_TRUE(ReportsErrorStartingWith(outcome.console, L"Registering authentication package failed: "))
            << otherSites << "\n"
            << Show(outcome.console);
        EXPECT_EQ(ContentOf(NativeCopy()), older) << otherSites;
        EXPECT_TRUE(AsideFiles().empty()) << otherSites;
        // The count is raised before the list is written, so it has to come down again: with one
        // other site it goes from 1 to 2 and back to 1.
        EXPECT_EQ(RefCount().value_or(0), otherSites);
        EXPECT_EQ(before.Diff(MachineSnapshot::Take(SnapshotAreas::Default()), CountKey), "") << otherSites;
    }
}

TEST_F(SetupTnLsaFailureTest, AnOlderCopyThatCannotBePutBackIsReportedToo)
{
    CopyOrFail(TestTnLsa(10), NativeCopy());
    const std::string older = ContentOf(NativeCopy());
    // Moving the older copy aside works, writing the new one fails, and so does moving the older
    // one back.
    const Outcome outcome = SetUpFailing(FailurePlan().Copy().Restore());
    EXPECT_EQ(outcome.exitCode, 115u);
    EXPECT_TRUE(ReportsError(outcome.console, L"Installing new file to System32 failed: " + Denied(L"CreateFile()") +
                                                  L"\nRestoring existing file to System32 failed: " +
                                                  Denied(L"MoveFileExW()")))
        << Show(outcome.console);
    // No file is left under the package's name; the older one survives only under its temporary
    // name, with its content unchanged.
    EXPECT_FALSE(Exists(NativeCopy()));
    const std::vector<std::wstring> aside = AsideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ContentOf(aside[0]), older);
    // The count is taken back even though the file could not be. A missing value would fail here,
    // since an empty optional is not equal to 0.
    EXPECT_EQ(RefCount(), 0u);
}

TEST_F(SetupTnLsaFailureTest, ACountThatCannotBeDecreasedAgainStopsTheCompensation)
{
    // The list update fails; "RefCount" is written once (the increase), the decrease fails.
    const Outcome outcome = SetUpFailing(FailurePlan().Value(L"Authentication Packages").Value(L"RefCount", 2));
    EXPECT_EQ(outcome.exitCode, 115u);
    // Only the starts of the two lines are compared, but they must be neighbours: first the cause,
    // then what went wrong while undoing it.
    EXPECT_TRUE(ReportsLinePair(outcome.console, ErrorPrefix + L"Registering authentication package failed: ",
                                L"Decreasing file reference count failed: "))
        << Show(outcome.console);
    EXPECT_EQ(RefCount(), 1u) << "the increase stays";
    EXPECT_TRUE(Exists(NativeCopy())) << "the copy is only removed once the count is back at 0";
}

TEST_F(SetupTnLsaFailureTest, ANewCopyThatCannotBeRemovedAgainIsReported)
{
    const Outcome outcome =
        SetUpFailing(FailurePlan().DeleteEndingIn(L"\\TnLsa.dll").Value(L"Authentication Packages"));
    EXPECT_EQ(outcome.exitCode, 115u);
    EXPECT_TRUE(ReportsLinePair(outcome.console, ErrorPrefix + L"Registering authentication package failed: ",
                                L"Removing file from System32 failed: " + Denied(L"DeleteFileW()")))
        << Show(outcome.console);
    // The count was already back at 0 when the deletion was tried, so the refused deletion does
    // not affect it.
    EXPECT_EQ(RefCount(), 0u);
    EXPECT_TRUE(Exists(NativeCopy()));
}

TEST_F(SetupTnLsaFailureTest, ACopyThatWasAlreadyThereStaysWhenTheListUpdateFails)
{
    // Another site's copy and count, the name taken off the list by hand.
    CopyOrFail(Source(), NativeCopy());
    // The list lacks the name, so the set-up has to write it, and that is the write the plan
    // refuses. The count goes from 1 to 2 and back to 1; as it does not reach 0, the copy must
    // stay.
    SetRefCount(1);
    const Outcome outcome = SetUpFailing(FailurePlan().Value(L"Authentication Packages"));
    EXPECT_EQ(outcome.exitCode, 115u);
    EXPECT_TRUE(ReportsErrorStartingWith(outcome.console, L"Registering authentication package failed: "))
        << Show(outcome.console);
    EXPECT_EQ(RefCount(), 1u);
    EXPECT_EQ(ContentOf(NativeCopy()), ContentOf(Source()));
}

namespace {

// tn-mutex-holder owning the package lock (for a minute at most) until End() or the end of the scope.
class PackageLockHeldElsewhere
{
public:
    PackageLockHeldElsewhere()
    {
        // The process id in the name keeps two test programs running at the same time from
        // signalling each other's event.
        const std::wstring readyName = L"Local\\tn-lsa-test-ready-" + std::to_wstring(GetCurrentProcessId());
        // The event exists before the holder is started, so its signal cannot be missed; being a
        // manual-reset event, it stays set once signalled.
        const testsupport::ScopedHandle ready(CreateEventW(nullptr, TRUE, FALSE, readyName.c_str()));
        std::wstring command = testsupport::QuoteArgument(testsupport::TestEnv::TestProgram(L"tn-mutex-holder.exe")) +
                               L" " + std::wstring(TnLsaMutex::Name) + L" 60000 " + readyName;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        // Leaving early keeps holds false, and the tests assert Holds() before they go on. The
        // command line is passed as a writable buffer because CreateProcessW may change it in
        // place.
        if (!ready ||
            !CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
            return;
        CloseHandle(started.hThread);
        process.reset(started.hProcess);
        // Waits until the holder reports that it is ready, for 30 seconds at most. After a timeout
        // holds stays false, but the process is kept so that End() can still stop it.
        holds = WaitForSingleObject(ready.get(), 30000) == WAIT_OBJECT_0;
    }
    ~PackageLockHeldElsewhere() { End(); }
    // A copy would end the same process a second time from its own destructor.
    PackageLockHeldElsewhere(const PackageLockHeldElsewhere&) = delete;
    PackageLockHeldElsewhere& operator=(const PackageLockHeldElsewhere&) = delete;

    bool Holds() const { return holds; }
    // Tests call this early and the destructor calls it again; the second call finds a process
    // that has already ended, so its wait returns at once.
    void End() const
    {
        if (!process)
            return;
        TerminateProcess(process.get(), 1);
        // TerminateProcess returns before the process is gone, so the wait makes sure the lock is
        // no longer held when the test goes on.
        WaitForSingleObject(process.get(), 10000);
    }

private:
    testsupport::ScopedHandle process;
    bool holds = false;
};

} // namespace

TEST_F(SetupTnLsaFailureTest, AMutexHeldElsewhereForMoreThan15SecondsGivesUp)
{
    const PackageLockHeldElsewhere holder;
    ASSERT_TRUE(holder.Holds());

    const MachineSnapshot before = MachineSnapshot::Take(SnapshotAreas::Default());
    const auto start = std::chrono::steady_clock::now();
    const Outcome outcome = SetUpFailing(FailurePlan());
    // Taken before the holder is stopped, so that the time needed to end it does not count.
    const auto waited = std::chrono::steady_clock::now() - start;
    holder.End();

    EXPECT_EQ(outcome.exitCode, 115u);
    EXPECT_TRUE(ReportsError(outcome.console, L"Unable to acquire exclusive access.")) << Show(outcome.console);
    // The lower bound leaves half a second for timer inaccuracy below the 15 seconds. The upper
    // bound stays below the 60 seconds for which the holder is told to keep the lock, so the
    // set-up cannot simply have waited for its release.
    EXPECT_GE(waited, std::chrono::milliseconds(14500));
    EXPECT_LT(waited, std::chrono::milliseconds(40000));
    EXPECT_EQ(before.Diff(MachineSnapshot::Take(SnapshotAreas::Default())), "")
        << "nothing touched, not even the count";
}

// The same lock, made by an account that is not trusted (a standard user who took the name first; Wine keeps
// no owner, so the seam answers it): neither waited for nor used, 115 at once with the lock and its owner
// named.
TEST_F(SetupTnLsaFailureTest, AMutexMadeByAnAccountThatIsNotTrustedFailsAtOnce)
{
    const PackageLockHeldElsewhere holder;
    ASSERT_TRUE(holder.Holds());

    const MachineSnapshot before = MachineSnapshot::Take(SnapshotAreas::Default());
    Outcome outcome;
    {
        // The substituted owner applies only while the set-up runs and is gone again before the
        // holder is stopped.
        const testsupport::ObjectOwners owners(L"S-1-5-21-1004336348-1177238915-682003330-1001");
        outcome = SetUpFailing(FailurePlan());
    }
    holder.End();

    EXPECT_EQ(outcome.exitCode, 115u);
    EXPECT_TRUE(ReportsErrorStartingWith(outcome.console,
                                         L"'Global\\Tandrel-InstallLib-SetupTnLsa' was created by S-1-5-21-1004336348-"
                                         L"1177238915-682003330-1001"))
        << Show(outcome.console);
    // The timeout text must be absent, which shows that the owner decided the outcome and not the
    // wait.
    EXPECT_FALSE(ReportsError(outcome.console, L"Unable to acquire exclusive access.")) << Show(outcome.console);
    EXPECT_EQ(before.Diff(MachineSnapshot::Take(SnapshotAreas::Default())), "")
        << "nothing touched, not even the count";
}

TEST_F(SetupTnLsaFailureTest, ForcedPastAFailureNothingIsRecordedOrRolledBack)
{
    InstallerState().force = true;
    const Outcome outcome = SetUpFailing(FailurePlan().Copy());
    EXPECT_EQ(outcome.exitCode, 0u);
    // Masked first, so that other warning bits may be set as well.
    EXPECT_EQ(InstallerState().warnings & WarningBit::ForcedContinue, WarningBit::ForcedContinue);
    EXPECT_EQ(Commands(), L"");
    // The forced set-up leaves an object whose destructor runs as usual. A rollback line would
    // mean that it still believes it has something to undo.
    for (const std::wstring& line : outcome.console)
        EXPECT_EQ(line.rfind(L"Rollback: ", 0), std::wstring::npos) << WideToUtf8(line);
    // Forcing skips the failure but not the undoing: the count was raised and taken back, so a
    // stored 0 remains.
    EXPECT_EQ(RefCount(), 0u);
    EXPECT_FALSE(Exists(NativeCopy()));
}

TEST_F(SetupTnLsaFailureTest, TheBoxNamesTheFileAndGivesTheDescription)
{
    InstallerState().interactive = true;
    testsupport::MessageBoxSeam boxes; // answered No
    const Outcome outcome = SetUpFailing(FailurePlan().Copy());
    EXPECT_EQ(outcome.exitCode, 115u);
    // Asserted, because the checks below index the first call.
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].caption, L"Setting up authentication package failed");
    EXPECT_EQ(boxes.Calls()[0].text, L"Setting up authentication package TnLsa.dll failed.\n"
                                     L"Installing new file to System32 failed: " +
                                         Denied(L"CreateFile()") +
                                         L"\n\nDo you want to continue with the installation anyway?");
    // MB_DEFBUTTON1 is 0 and cannot be tested as a bit, so the default-button field is masked out
    // and compared.
    EXPECT_EQ(boxes.Calls()[0].flags & MB_DEFMASK, static_cast<UINT>(MB_DEFBUTTON1)) << "Yes is the default";
}

TEST_F(SetupTnLsaFailureTest, ARollbackThatFailsIsReportedAndSwallowed)
{
    // Constructed before the hooks are in place, so the set-up itself succeeds and only its
    // rollback meets the failure.
    auto operation = std::make_unique<SetupTnLsa>(noJournal, UnpackedTnLsa(), ThisSite);
    // Capturing starts after the set-up, which is why exactly three lines, all from the rollback,
    // can be expected.
    ConsoleCapture console;
    {
        PlannedFailures planned(FailurePlan().Value(L"Authentication Packages"));
        // Destroying the uncommitted operation starts the rollback; its failure must stay inside
        // the destructor.
        EXPECT_NO_THROW(operation.reset());
    }
    const Lines lines = console.Lines();
    ASSERT_EQ(lines.size(), 3u) << Show(lines);
    EXPECT_EQ(lines[0], L"Rollback: reverting previously set up authentication package 'TnLsa.dll'");
    EXPECT_EQ(lines[1], L"Rollback: reverting authentication package setup failed");
    EXPECT_EQ(lines[2].rfind(L"Unregistering authentication package failed: ", 0), 0u) << Show(lines);
    EXPECT_EQ(RefCount(), 0u) << "the count was decreased before the list update failed";
    // Removing the copy comes after the list update, so a rollback that stops there leaves the
    // file in place although the count went from 1 to 0.
    EXPECT_TRUE(Exists(NativeCopy()));
}

// The system copy is made from the bytes the run unpacked: a file changed in the installation folder after
// unpacking, or one held open by a writer, is refused, and the machine is as before.
TEST_F(SetupTnLsaFailureTest, OnlyTheUnpackedBytesReachTheSystemFolder)
{
    // Read once before the file is touched and handed to both cases. SetUpFailing is not used
    // because it fetches the bytes anew on each run, after the replacement.
    const std::vector<BYTE> unpacked = UnpackedTnLsa();
    const struct
    {
        const char* what;
        std::wstring replacement; // the file put in place of the unpacked one; empty: kept
        bool heldByWriter;
        std::wstring text;
    } cases[] = {
        {"replaced after unpacking", TestTnLsa(12), false,
         L"The unpacked file no longer holds the package's bytes: '" + Source() + L"'"},
        {"held open by a writer", L"", true,
         L"The unpacked file cannot be held against changes: '" + Source() + L"': "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (!c.replacement.empty())
            CopyOrFail(c.replacement, Source());
        HANDLE writer = INVALID_HANDLE_VALUE;
        // The writer shares reading and writing, so a reader can still open the file, but only one
        // that itself tolerates writers. An open that refuses to share writing fails for as long
        // as this handle exists.
        if (c.heldByWriter)
            writer = CreateFileW(Source().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
        // Fails if the writer could not be opened, since the second case would then test nothing.
        ASSERT_EQ(writer != INVALID_HANDLE_VALUE, c.heldByWriter);
        const MachineSnapshot before = MachineSnapshot::Take(SnapshotAreas::Default());
        Outcome outcome;
        {
            ConsoleCapture console;
            outcome.exitCode = ExitCodeOf([&] { SetupTnLsa operation(noJournal, unpacked, ThisSite); });
            outcome.console = console.Lines();
        }
        if (writer != INVALID_HANDLE_VALUE)
            CloseHandle(writer);
        EXPECT_EQ(outcome.exitCode, 115u);
        EXPECT_TRUE(ReportsErrorStartingWith(outcome.console, c.text)) << Show(outcome.console);
        EXPECT_EQ(before.Diff(MachineSnapshot::Take(SnapshotAreas::Default()), CountKey), "");
        EXPECT_FALSE(Exists(NativeCopy()));
        // Both cases need the built package at the start, and the count key must not carry over
        // either.
        CopyOrFail(BuiltTnLsa(), Source());
        DeleteCountKey();
    }
}

// While the system copy is written, nobody can open the unpacked file for writing; the copy holds exactly
// the unpacked bytes.
namespace {
std::wstring heldSource;
DWORD writerOpenError = 0;
ImportHook<decltype(&::CreateFileW)>* createHook = nullptr;
HANDLE WINAPI CreateWhileHeld(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES attributes,
                              DWORD disposition, DWORD flags, HANDLE templateFile)
{
    // Creating the system copy is the moment of interest: by then the set-up must already be
    // holding the unpacked file.
    if (disposition == CREATE_NEW && EndsWith(path, L"\\TnLsa.dll"))
    {
        // Calls the original directly to go past this hook. The attempt shares everything, so a
        // sharing violation can come only from the handle that is already open on the file.
        HANDLE writer = createHook->Original()(heldSource.c_str(), GENERIC_WRITE,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                               OPEN_EXISTING, 0, nullptr);
        // The error is read at once, before another call can overwrite it.
        writerOpenError = writer == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
        if (writer != INVALID_HANDLE_VALUE)
            CloseHandle(writer);
    }
    return createHook->Original()(path, access, share, attributes, disposition, flags, templateFile);
}
} // namespace

TEST_F(SetupTnLsaFailureTest, TheUnpackedFileIsHeldAgainstWritersWhileTheCopyIsWritten)
{
    heldSource = Source();
    // 0 equals ERROR_SUCCESS, so the check at the end fails both when the writer got in and when
    // the hook was never reached.
    writerOpenError = 0;
    {
        ImportHook<decltype(&::CreateFileW)> hook("CreateFileW", &CreateWhileHeld);
        // Must be set before the set-up runs, because CreateWhileHeld reaches the original call
        // through this pointer.
        createHook = &hook;
        ConsoleCapture console;
        SetupTnLsa operation(noJournal, UnpackedTnLsa(), ThisSite);
        // Committed, so that the copy and the count are still there to be compared after the scope
        // has ended.
        operation.Commit();
    }
    EXPECT_EQ(writerOpenError, DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(ContentOf(NativeCopy()), ContentOf(Source()));
    EXPECT_EQ(RefCount(), 1u);
}
