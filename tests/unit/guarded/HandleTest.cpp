/*
 * Checks shared ownership of Windows handles, and the mutex, wait and transaction calls built
 * around them. The ownership tests keep the raw handle and ask the system whether it is still
 * open, so closing is observed from outside the wrapper. The transaction tests run in a child
 * process that is told which Windows version to report.
 */
#include "foundation/TextConversion.h"
#include "foundation/WindowsErrorText.h"
#include "winsys/Handle.h"
#include "winsys/Mutex.h"
#include "winsys/Wait.h"
#include "tests/fixtures/guarded_editor/GuardedEditorProcess.h"
#include "tests/fixtures/guarded_editor/TestLists.h"

#include <gtest/gtest.h>

using namespace Ravix;

namespace {

// GetHandleInformation fails for a closed handle. Windows may reuse the value for a new object, so
// the answer is meaningful only if nothing was opened since the close.
bool IsOpen(HANDLE handle)
{
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) != 0;
}

TEST(CHandle, TheLastCopyClosesTheHandle)
{
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    {
        CHandle<1> first;
        first.handle = event;
        {
            CHandle<1> copy(first);
            CHandle<1> assigned;
            assigned = copy;
            // A copy with a different template argument joins in the same ownership, so it must
            // not close the handle on its own either.
            CHandle<0> otherPolicy(assigned);
            EXPECT_EQ(otherPolicy.handle, event);
        }
        // Three copies are gone by now, but first still holds the handle.
        EXPECT_TRUE(IsOpen(event));
        // Assigning an empty object gives up the last reference, so the handle closes here and not
        // at the end of the scope.
        first = CHandle<1>();
        EXPECT_FALSE(IsOpen(event));
        EXPECT_FALSE(first.IsValid());
    }
}

TEST(CHandle, ANotOwnedHandleStaysOpen)
{
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    {
        CHandle<1> borrowed;
        borrowed.handle = event;
        // Set before the copy is made, so the copy has to take over this setting; otherwise its
        // destructor would close the event.
        borrowed.owns = false;
        CHandle<1> copy(borrowed);
    }
    EXPECT_TRUE(IsOpen(event));
    CloseHandle(event);
}

TEST(CMutexCreate, TellsCreatedFromExisting)
{
    const std::wstring name = L"TnTest-guarded-mutex-" + std::to_wstring(GetCurrentProcessId());
    CMutexCreate<1> created(name);
    EXPECT_EQ(created.mutexState, DWORD(MutexCreatedOwned));
    // The first object must still be alive here, because a named mutex disappears with its last
    // handle.
    CMutexCreate<1> existing(name);
    EXPECT_EQ(existing.mutexState, DWORD(MutexAlreadyExisted));
    // Windows lets only the owning thread release a mutex, so success also confirms the ownership
    // reported above.
    CMutexRelease<0> release(created);
    EXPECT_TRUE(release.Succeeded());
}

TEST(CMutexRelease, RecordsAFailure)
{
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    CHandle<1> notAMutex;
    notAMutex.handle = event;
    // ReleaseMutex fails on an event. The failure is kept in the object and not thrown, so it can
    // be queried afterwards.
    CMutexRelease<0> release(notAMutex);
    EXPECT_TRUE(release.Failed());
    EXPECT_EQ(release.FunctionName(), L"ReleaseMutex()");
}

TEST(CWait, RaisesOnAnInvalidHandle)
{
    try
    {
        // The null handle makes the call fail at once, and the exception has to carry both the
        // function's name and the error code.
        CWait<1> wait(nullptr, 0);
        FAIL() << "no exception";
    }
    catch (const WaitException& e)
    {
        EXPECT_EQ(e.function, L"WaitForSingleObjectEx()");
        EXPECT_EQ(e.code, DWORD(ERROR_INVALID_HANDLE));
    }
}

} // namespace

namespace {

struct VersionCase
{
    const char* name;
    int major;
    int minor;
    bool hasTransactions;
};

std::string ExpectedOutput(bool hasTransactions)
{
    if (hasTransactions)
        return "available\ncreated\ncommitted\n";
    // The message is looked up and not written out, since its wording can depend on the system's
    // language.
    const std::string notSupported = " failed: " + WideToNarrow(WindowsErrorText(ERROR_NOT_SUPPORTED)) + "\n";
    // Two failure lines are expected, as the commit is attempted even though the creation has
    // failed.
    return "unavailable\nCreateTransaction()" + notSupported + "CommitTransaction()" + notSupported;
}

class KernelTransactions : public testing::TestWithParam<VersionCase>
{};

TEST_P(KernelTransactions, ExistFromNt60)
{
    const VersionCase& c = GetParam();
    guarded_fixture::GuardedEditorProcess editor({L"transactions", std::to_wstring(c.major), std::to_wstring(c.minor)});
    // Starts as a failure, so only a code actually delivered by Wait can satisfy the check for 0.
    DWORD exitCode = 1;
    ASSERT_TRUE(editor.Wait(30000, exitCode));
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(guarded_test::WithLineFeeds(editor.Output()), ExpectedOutput(c.hasTransactions));
}

// Kernel transactions arrived with Windows Vista, version 6.0, so 5.2 is the last version here
// that must report them as unavailable.
INSTANTIATE_TEST_SUITE_P(Versions, KernelTransactions,
                         testing::Values(VersionCase{"Windows2000", 5, 0, false},
                                         VersionCase{"Server2003", 5, 2, false}, VersionCase{"Vista", 6, 0, true}),
                         [](const testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

} // namespace
