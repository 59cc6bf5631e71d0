// The process runner against the installer, cmd and the probe fixture, in a private prefix.
#include "testsupport/ProcessRunner.h"
#include "testsupport/Restart.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestEnv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace testsupport;

namespace {

// Runs real programs through RunCaptured and checks that output, error output and exit code arrive
// unchanged. The installer is compared with cmd's own redirection, cmd with known text, and the
// probe program with the arguments and environment it was given. The fixture skips each test once
// a restart has happened, so they run in the first phase only.
class HarnessRunner : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (RestartPhase() > 0)
            GTEST_SKIP() << "ran before the restart";
    }
};

std::string FileBytes(const std::wstring& path)
{
    // Binary mode keeps \r\n as it is, which the byte comparison needs. A file that cannot be
    // opened reads as an empty string.
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST_F(HarnessRunner, CapturesTheInstallersOutputAndExitCodeAsCmdRedirectionSeesThem)
{
    // Whatever the installer answers to an unknown option, the pipes must carry the same bytes and the
    // same exit code as cmd's redirection into files.
    TempDir dir;
    const std::wstring installer = QuoteArgument(TestEnv::InstallerPath()) + L" -tnHarnessUnknownOption";
    ProcessOptions options;
    options.workingDir = dir.Path();
    options.timeoutMs = 60000;
    const ProcessResult direct = RunCaptured(installer, options);
    // cmd strips the outermost pair of quotes, so the extra pair here preserves the quotes around
    // the installer's path. The two files land in the working directory, which is the TempDir.
    const ProcessResult redirected = RunCaptured(L"cmd /c \"" + installer + L" >out.bin 2>err.bin\"", options);

    ASSERT_FALSE(direct.timedOut);
    EXPECT_NE(direct.output, ""); // it reports on standard output in every mode
    EXPECT_EQ(direct.exitCode, redirected.exitCode);
    EXPECT_EQ(direct.output, FileBytes(dir.Join(L"out.bin")));
    EXPECT_EQ(direct.error, FileBytes(dir.Join(L"err.bin")));
    EXPECT_EQ(redirected.output, "");
}

TEST_F(HarnessRunner, CmdEchoAndExitCode)
{
    // There is no space before the "&" because echo would print it.
    const ProcessResult r = RunCaptured(L"cmd /c \"echo harness line& exit /b 3\"");
    EXPECT_EQ(r.exitCode, 3u);
    EXPECT_EQ(r.output, "harness line\r\n");
}

TEST_F(HarnessRunner, ArgumentsReachTheProgramExactlyAsQuoted)
{
    // The last two are the delicate ones: a backslash before the closing quote would escape that
    // quote unless doubled, and an empty argument vanishes unless written as "".
    const std::wstring arguments[] = {L"plain", L"two words", L"\"quoted\"", L"C:\\dir with space\\", L""};
    std::wstring commandLine = QuoteArgument(TestEnv::TestProgram(L"tn-probe.exe"));
    for (const std::wstring& a : arguments)
        commandLine += L" " + QuoteArgument(a);
    commandLine += L" -env=TN_HARNESS_PROBE -stderr=to-error -exit=41";
    ProcessOptions options;
    options.environment = {{L"TN_HARNESS_PROBE", L"from the test"}};

    const ProcessResult r = RunCaptured(commandLine, options);
    EXPECT_EQ(r.exitCode, 41u);
    EXPECT_EQ(SplitLines(r.output),
              (std::vector<std::string>{"arg: plain", "arg: two words", "arg: \"quoted\"", "arg: C:\\dir with space\\",
                                        "arg: ", "env: from the test"}));
    EXPECT_EQ(r.error, "to-error\r\n");
}
