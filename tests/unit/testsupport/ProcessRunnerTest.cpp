/*
 * Runs short cmd command lines through RunCaptured and checks the text, exit code, environment and
 * timeout that come back, then checks the line helpers and the temporary directory. Settings
 * travel in a ProcessOptions and findings return in a ProcessResult, while a program that cannot
 * start is reported by an exception.
 */
#include "testsupport/ProcessRunner.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

using namespace testsupport;

TEST(RunCaptured, CapturesOutputErrorAndExitCode)
{
    ProcessResult r = RunCaptured(L"cmd /c \"echo out& echo err 1>&2& exit 7\"");
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 7u);
    EXPECT_EQ(r.output, "out\r\n");
    // cmd echoes the space before 1>&2 as well, hence the blank after "err".
    EXPECT_EQ(r.error, "err \r\n");
}

TEST(RunCaptured, MergesErrorWhenAsked)
{
    ProcessOptions options;
    options.mergeErrorIntoOutput = true;
    ProcessResult r = RunCaptured(L"cmd /c \"echo one& echo two 1>&2\"", options);
    EXPECT_EQ(r.output, "one\r\ntwo \r\n");
    EXPECT_EQ(r.error, "");
}

TEST(RunCaptured, UsesWorkingDirAndEnvironment)
{
    TempDir dir;
    WriteFileBytes(dir.Join(L"marker.txt"), "x");
    ProcessOptions options;
    options.workingDir = dir.Path();
    // The empty value asks for removal: the parent sets TN_RUNNER_GONE, yet the child must not see
    // it. On its command line cmd leaves the name of an undefined variable as typed, percent signs
    // included.
    options.environment = {{L"TN_RUNNER_PROBE", L"probe value"}, {L"TN_RUNNER_GONE", L""}};
    SetEnvironmentVariableW(L"TN_RUNNER_GONE", L"still here");
    ProcessResult r =
        RunCaptured(L"cmd /c \"if exist marker.txt echo found& echo %TN_RUNNER_PROBE%[%TN_RUNNER_GONE%]\"", options);
    SetEnvironmentVariableW(L"TN_RUNNER_GONE", nullptr);
    EXPECT_EQ(SplitLines(r.output), (std::vector<std::string>{"found", "probe value[%TN_RUNNER_GONE%]"}));
}

TEST(RunCaptured, TerminatesAProgramThatOutlivesTheTimeout)
{
    ProcessOptions options;
    options.timeoutMs = 300;
    const ULONGLONG start = GetTickCount64();
    // The ping would last about 29 seconds, so finishing in under 10 shows that the wait was cut
    // short.
    ProcessResult r = RunCaptured(L"cmd /c \"echo waiting& ping -n 30 127.0.0.1 >NUL\"", options);
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.exitCode, static_cast<DWORD>(ERROR_TIMEOUT));
    EXPECT_LT(GetTickCount64() - start, 10000u);
}

TEST(RunCaptured, RefusesAMissingProgram)
{
    EXPECT_THROW(RunCaptured(L"Z:\\no\\such\\program-tn.exe"), std::runtime_error);
}

TEST(SplitLines, SplitsAtLineEnds)
{
    struct Case
    {
        std::string bytes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", {}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"\r\n\r\nx", {"", "", "x"}},
        {"cr\rinside\r\n", {"cr\rinside"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(SplitLines(c.bytes), c.lines);
    }
}

TEST(AnsiLines, DecodesTheAnsiCodePage)
{
    // Byte E9 is U+00E9 in code page 1252; the expectation needs an ANSI code page that agrees.
    EXPECT_EQ(AnsiLines("caf\xE9\r\nok"), (std::vector<std::wstring>{L"caf\u00E9", L"ok"}));
}

TEST(TempDir, IsFreshAndRemovedWithItsContents)
{
    std::wstring path;
    {
        TempDir dir;
        TempDir other;
        path = dir.Path();
        EXPECT_NE(path, other.Path());
        ASSERT_TRUE(CreateDirectoryW(dir.Join(L"sub").c_str(), nullptr));
        WriteFileBytes(dir.Join(L"sub\\file.bin"), "data");
        // DeleteFileW refuses read-only files, so the cleanup has to cope with the attribute.
        SetFileAttributesW(dir.Join(L"sub\\file.bin").c_str(), FILE_ATTRIBUTE_READONLY);
    }
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
}
