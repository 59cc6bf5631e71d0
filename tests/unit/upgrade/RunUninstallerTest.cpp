// The uninstaller's command-line additions and its result, by exit code or delivered later through the
// inherited mapping and event (by a process started by the uninstaller, after the uninstaller exited).
#include <gtest/gtest.h>

#include <regex>

#include "foundation/WException.h"
#include "upgrade/RunUninstaller.h"
#include "UpgradeTestSupport.h"

namespace {

// Starts a FakeUninstaller through RunUninstaller, with a mode string that sets how the fake ends,
// and checks the returned result, the exception raised and the command line received. The result
// is either the exit code itself or a value delivered later through the mapping and event whose
// handles are passed on that command line. The ResultChannel tests then take up that pair
// directly, by failing its creating calls through hooks and by checking that its handles can be
// inherited.
struct ResultCase
{
    const char* what;
    std::wstring mode;
    DWORD expected;
};

TEST(RunUninstaller, ReturnsTheExitCodeOrTheResultDeliveredLater)
{
    // The exit codes 0, 4 and 0x10000 have bit 0 clear, so they are the result themselves. The
    // digits after "late:" are hexadecimal without a prefix: 20004 comes back as 0x20004.
    const ResultCase cases[] = {
        {"success", L"exit:0", 0},
        {"restart bit in the exit code", L"exit:4", 4},
        {"failure in the exit code", L"exit:0x10000", 0x10000},
        {"bit 0 set: result written to the mapping by a copy after the uninstaller exited", L"late:20004", 0x20004},
        {"bit 0 set: success delivered later", L"late:0", 0},
    };
    for (const ResultCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        FakeUninstaller fake(c.mode);
        EXPECT_EQ(RunUninstaller(FakeUninstaller::Quoted() + L" \"Some Site\"", false, false), c.expected);
        EXPECT_EQ(fake.CommandLines().size(), 1u);
    }
}

// The uninstaller hands on to a copy of itself, which ends without setting the event: that is a failure, not
// a wait without end.
TEST(RunUninstaller, ACopyThatEndsWithoutItsResultIsAFailureAtOnce)
{
    FakeUninstaller fake(L"vanish");
    // The unsigned difference stays right when the tick count wraps to zero between the two
    // readings. The limit is 30 seconds.
    const DWORD start = GetTickCount();
    std::wstring error;
    try
    {
        RunUninstaller(FakeUninstaller::Quoted() + L" \"Some Site\"", false, false);
    }
    catch (const UninstallerResultMissing& e)
    {
        // If nothing is thrown, error stays empty and the comparison below fails. An exception of
        // an unrelated type is not caught here and fails the test as well.
        error = e.Description();
    }
    EXPECT_EQ(error, L"The uninstaller ended without reporting its result");
    EXPECT_LT(GetTickCount() - start, 30000u);
}

struct SwitchCase
{
    bool reinstall;
    bool skipService;
    // Starts with a space when not empty, because it is compared with everything that follows the
    // last handle digit.
    std::wstring tail;
};

TEST(RunUninstaller, AppendsTheSwitchesInOrderWithHandleValuesInHexadecimal)
{
    const SwitchCase cases[] = {
        {false, false, L""},
        {true, true, L" -reinstall -skipUnregSvc"},
        {true, false, L" -reinstall"},
        {false, true, L" -skipUnregSvc"},
    };
    // Each handle is upper-case hexadecimal without prefix or leading zero, which also rules out a
    // null handle. For "-result=1A4 -done=1A8 -reinstall" the groups are 1A4, 1A8 and "
    // -reinstall".
    const std::wregex form(LR"(^"[^"]+" "Some Site" -unat -result=([1-9A-F][0-9A-F]*) -done=([1-9A-F][0-9A-F]*)(.*)$)");
    for (const SwitchCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.reinstall << c.skipService);
        FakeUninstaller fake(L"exit:0");
        RunUninstaller(FakeUninstaller::Quoted() + L" \"Some Site\"", c.reinstall, c.skipService);
        const std::vector<std::wstring> lines = fake.CommandLines();
        ASSERT_EQ(lines.size(), 1u);
        std::wsmatch match;
        ASSERT_TRUE(std::regex_match(lines[0], match, form)) << lines[0];
        // Equal values would mean that one handle had been passed for both the mapping and the
        // event.
        EXPECT_NE(match[1].str(), match[2].str());
        EXPECT_EQ(match[3].str(), c.tail);
    }
}

TEST(RunUninstaller, AProgramThatCannotStartRaisesInstallError)
{
    std::wstring error;
    try
    {
        RunUninstaller(L"\"C:\\TnNoSuchDir\\uninst.exe\" \"Some Site\"", true, true);
    }
    catch (const InstallError& e)
    {
        error = e.Description();
    }
    // Only the text before the error number is compared, so the test does not depend on which code
    // Windows gives for the missing folder.
    EXPECT_EQ(error.rfind(L"CreateProcessW() failed: Windows error ", 0), 0u) << error;
}

struct ChannelFailure
{
    const char* function;
    std::wstring prefix;
};

HANDLE WINAPI FailMapping(HANDLE, LPSECURITY_ATTRIBUTES, DWORD, DWORD, DWORD, LPCWSTR)
{
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}
LPVOID WINAPI FailView(HANDLE, DWORD, DWORD, DWORD, SIZE_T)
{
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
}
HANDLE WINAPI FailEvent(LPSECURITY_ATTRIBUTES, BOOL, BOOL, LPCWSTR)
{
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

TN_SEAM_CALL std::wstring ChannelError()
{
    try
    {
        ResultChannel channel;
    }
    catch (const InstallError& e)
    {
        return std::wstring(e.Description());
    }
    // Matches none of the expected prefixes, so a channel that is built in spite of the hook fails
    // the test and shows this text.
    return L"(no failure)";
}

TEST(ResultChannel, NamesTheFailedCallWithTheWindowsErrorText)
{
    {
        // Each hook lives in its own block, so one call fails at a time while the other two stay
        // real. The second ChannelError() only supplies the text for a failed check.
        testsupport::ImportHook<decltype(&::CreateFileMappingW)> hook("CreateFileMappingW", &FailMapping);
        EXPECT_EQ(ChannelError().rfind(L"CreateFileMapping() failed: Windows error 8", 0), 0u) << ChannelError();
    }
    {
        testsupport::ImportHook<decltype(&::MapViewOfFile)> hook("MapViewOfFile", &FailView);
        EXPECT_EQ(ChannelError().rfind(L"MapViewOfFile() failed: Windows error 5", 0), 0u) << ChannelError();
    }
    {
        testsupport::ImportHook<decltype(&::CreateEventW)> hook("CreateEventW", &FailEvent);
        EXPECT_EQ(ChannelError().rfind(L"CreateEventW() failed: Windows error 6", 0), 0u) << ChannelError();
    }
}

TEST(ResultChannel, HandlesAreInheritable)
{
    // The uninstaller receives the handles as bare numbers on its command line, and these mean
    // something in the new process only if the handles are inherited.
    ResultChannel channel;
    DWORD flags = 0;
    ASSERT_TRUE(GetHandleInformation(channel.Mapping(), &flags));
    EXPECT_TRUE(flags & HANDLE_FLAG_INHERIT);
    ASSERT_TRUE(GetHandleInformation(channel.Event(), &flags));
    EXPECT_TRUE(flags & HANDLE_FLAG_INHERIT);
}

} // namespace
