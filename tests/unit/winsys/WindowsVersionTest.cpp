/*
 * Checks where ReadWindowsVersion gets its answer: GetVersionExW with the extended record, then
 * with the plain one, then GetVersion. The fakes take their script from the shared answers and log
 * each size they are asked for there. ReadWith loads the script, installs both hooks and reads
 * once, so a test inspects answers after the call. The remaining tests cover the comparison and
 * the single read of the current version.
 */
#include "winsys/WindowsVersion.h"
#include "testsupport/ImportSeam.h"

#include <gtest/gtest.h>

#include <vector>

using testsupport::ImportHook;

namespace {

// With the defaults both records fail, which leaves packed, the result of GetVersion, as the only
// source.
struct VersionAnswers
{
    std::vector<DWORD> sizesAsked;
    bool extendedSucceeds = false;
    bool plainSucceeds = false;
    DWORD packed = 0;
} answers;

BOOL WINAPI FakeGetVersionExW(OSVERSIONINFOW* info)
{
    // Logged before the outcome is decided, so that failed attempts show up in the order of the
    // calls.
    answers.sizesAsked.push_back(info->dwOSVersionInfoSize);
    const bool extended = info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXW);
    if (extended ? !answers.extendedSucceeds : !answers.plainSucceeds)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    // The two records report different versions, 6.3 and 5.1, so the result reveals which one was
    // used.
    info->dwMajorVersion = extended ? 6 : 5;
    info->dwMinorVersion = extended ? 3 : 1;
    return TRUE;
}

DWORD WINAPI FakeGetVersion()
{
    return answers.packed;
}

WindowsVersion ReadWith(VersionAnswers given)
{
    // Replacing the whole struct also empties the log left by the previous read.
    answers = given;
    ImportHook<decltype(&::GetVersionExW)> versionEx("GetVersionExW", &FakeGetVersionExW);
    ImportHook<decltype(&::GetVersion)> version("GetVersion", &FakeGetVersion);
    return ReadWindowsVersion();
}

void ExpectVersion(const WindowsVersion& v, DWORD platform, DWORD major, DWORD minor)
{
    EXPECT_EQ(platform, v.platform);
    EXPECT_EQ(major, v.major);
    EXPECT_EQ(minor, v.minor);
}

} // namespace

TEST(WindowsVersion, ExtendedRecordIsAskedFirst)
{
    VersionAnswers given;
    given.extendedSucceeds = true;
    ExpectVersion(ReadWith(given), 2, 6, 3);
    EXPECT_EQ(std::vector<DWORD>{284}, answers.sizesAsked);
}

TEST(WindowsVersion, PlainRecordWhenTheExtendedOneFails)
{
    VersionAnswers given;
    given.plainSucceeds = true;
    ExpectVersion(ReadWith(given), 2, 5, 1);
    EXPECT_EQ((std::vector<DWORD>{284, 276}), answers.sizesAsked);
}

TEST(WindowsVersion, GetVersionWhenBothRecordsFail)
{
    // In 0x80000A04 the low byte 04 is the major version, the next byte 0A the minor version 10,
    // and the set top bit gives platform 1. In 0x0A280105 the same bytes give 5 and 1.
    struct Case
    {
        DWORD packed;
        DWORD platform, major, minor;
    } cases[] = {
        {0x80000A04, 1, 4, 10}, // top bit set: Windows 9x
        {0x0A280105, 2, 5, 1}, // top bit clear: NT; build number in the high word is ignored
        {0x00000006, 2, 6, 0},
    };
    for (const Case& c : cases)
    {
        VersionAnswers given;
        given.packed = c.packed;
        ExpectVersion(ReadWith(given), c.platform, c.major, c.minor);
        EXPECT_EQ((std::vector<DWORD>{284, 276}), answers.sizesAsked);
    }
}

TEST(WindowsVersion, IsAtLeastComparesPlatformThenMajorThenMinor)
{
    // A higher platform wins whatever follows: 3.0.0 passes against 2.6.0, and 1.9.9 fails against
    // 2.5.0. In the same way 4.99 stays below 5.0, since the minor version counts only when the
    // major ones are equal.
    struct Case
    {
        WindowsVersion version;
        DWORD platform, major, minor;
        bool expected;
    } cases[] = {
        {{2, 6, 1}, 2, 6, 0, true},   {{2, 6, 0}, 2, 6, 0, true},  {{2, 5, 2}, 2, 6, 0, false},
        {{2, 5, 1}, 2, 5, 0, true},   {{2, 5, 0}, 2, 5, 1, false}, {{1, 9, 9}, 2, 5, 0, false},
        {{2, 4, 99}, 2, 5, 0, false}, {{3, 0, 0}, 2, 6, 0, true},  {{2, 10, 0}, 2, 6, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, IsAtLeast(c.version, c.platform, c.major, c.minor))
            << c.version.platform << "." << c.version.major << "." << c.version.minor << " vs " << c.platform << "."
            << c.major << "." << c.minor;
}

TEST(WindowsVersion, CurrentVersionIsReadOnce)
{
    // This call has to come before the hooks, so that the stored version stems from the real
    // system.
    const WindowsVersion& first = CurrentWindowsVersion();
    VersionAnswers given;
    // If the version were read again, both records would fail and the set top bit would turn the
    // platform into 1, which the checks below would notice.
    given.packed = 0x80000004;
    answers = given;
    ImportHook<decltype(&::GetVersionExW)> versionEx("GetVersionExW", &FakeGetVersionExW);
    ImportHook<decltype(&::GetVersion)> version("GetVersion", &FakeGetVersion);
    const WindowsVersion& second = CurrentWindowsVersion();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(DWORD(VER_PLATFORM_WIN32_NT), second.platform);
    EXPECT_TRUE(answers.sizesAsked.empty());
}
