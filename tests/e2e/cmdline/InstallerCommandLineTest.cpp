// The built installer's command line end to end: help texts, usage errors and their exit codes.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "testsupport/ProcessRunner.h"
#include "testsupport/TestEnv.h"
#include "ExpectedTexts.h"

namespace {
// Console text as it reaches a pipe: every line feed becomes CR LF.
std::string Piped(const std::string& text)
{
    std::string bytes;
    for (char c : text)
    {
        // The CR goes in without a look at the byte before it, so texts passed here must hold bare
        // line feeds: "a\nb" becomes "a\r\nb", while "a\r\nb" would become "a\r\r\nb".
        if (c == '\n')
            bytes += '\r';
        bytes += c;
    }
    return bytes;
}

// What a usage error prints: the message, an empty line, the usage text and a line end.
std::string UsageError(const std::string& message)
{
    // The conversion runs once over the joined text, so a message spanning several lines is
    // written with plain "\n" in the cases below.
    return Piped(message + "\n\n" + ExpectedText::Usage + "\n");
}

// The path is quoted here, but the arguments are appended exactly as given. A caller whose
// argument contains spaces has to put the quotes into the string itself, as the '-installDir'
// cases do.
testsupport::ProcessResult RunInstaller(const std::wstring& arguments)
{
    std::wstring commandLine = testsupport::QuoteArgument(testsupport::TestEnv::InstallerPath());
    if (!arguments.empty())
        commandLine += L" " + arguments;
    return testsupport::RunCaptured(commandLine);
}

// One row of the table. The output is the complete expected text in its piped form, compared byte
// for byte, and the description serves to name the row when a check fails.
struct RunCase
{
    const char* what;
    std::wstring arguments;
    DWORD exitCode;
    std::string output;
};

class InstallerCommandLine : public testing::TestWithParam<RunCase>
{};

TEST_P(InstallerCommandLine, PrintsExactlyAndExitsWithItsCode)
{
    const RunCase& c = GetParam();
    SCOPED_TRACE(c.what);
    const testsupport::ProcessResult result = RunInstaller(c.arguments);
    // A run that was cut off has no meaningful output or exit code, so the test stops here instead
    // of reporting follow-up mismatches.
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.exitCode, c.exitCode);
    // Usage errors are expected in the output checked above, so nothing may turn up here, not even
    // for a failing command line.
    EXPECT_EQ(result.error, "");
}

std::vector<RunCase> Cases()
{
    const std::string help = Piped(ExpectedText::Help + "\n");
    // Several rows fix which rule wins. '/HELP' together with '-force' and '-abortOnWarning' still
    // prints the help with 200, though that pair without help is a usage error with 210. In the
    // row with 'stray' the unexpected option is listed before the unexpected parameters, which is
    // not their order on the command line. The licence text is the one expected without an added
    // line end.
    return {
        {"help", L"-help", 200, help},
        {"slash help in capitals with unknown arguments", L"/HELP -bogus extra -force -abortOnWarning", 200, help},
        {"question mark", L"-?", 200, help},
        {"return codes", L"-help-codes", 201, Piped(ExpectedText::ReturnCodes + "\n")},
        {"return codes, short name", L"/Help-Code", 201, Piped(ExpectedText::ReturnCodes + "\n")},
        {"force with abortOnWarning", L"-force -abortOnWarning=4,16 -site=Lab", 210,
         UsageError("Options '-force' and '-abortOnWarning' cannot be used together.")},
        {"only an extra parameter", L"extra", 210, UsageError("Missing '-installDir' or '-site' parameter.")},
        {"site with defaultSite", L"-site=Lab -defaultSite", 210,
         UsageError("Unexpected command parameter: -defaultSite.")},
        {"force with a value, unused arguments listed", L"-force=1 -site=Lab stray -Zed", 210,
         UsageError("Unexpected command option: stray.\nUnexpected command parameter: -force=1.\n"
                    "Unexpected command parameter: -Zed.")},
        {"empty site", L"-site= -acceptEULA", 210,
         UsageError("The '-siteName' parameter is either empty or consists of invalid characters.")},
        {"installDir of another site", L"\"-installDir=C:\\Sites\\Tandrel SSH Server - Lab\" -site=Other", 210,
         UsageError("Mismatching '-installDir' and '-site' parameters.")},
        {"renameExistingDir that does not exist", L"-renameExistingDir=C:\\NoSuchDir -site=Lab", 210,
         UsageError("The '-renameExistingDir' parameter must specify an existing directory.")},
        {"licence not accepted", L"-site=CmdE2E", 140, Piped(ExpectedText::EulaNotAccepted)},
    };
}

// ValuesIn copies the rows, so the temporary vector returned by Cases() need not outlive this
// statement.
INSTANTIATE_TEST_SUITE_P(Runs, InstallerCommandLine, testing::ValuesIn(Cases()));

// An uninstall entry of a site, present for the life of the object.
class RegisteredSite
{
public:
    RegisteredSite(const std::wstring& keyName, const std::wstring& installDir)
        : path(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + keyName)
    {
        HKEY key = nullptr;
        // A constructor cannot use the ASSERT macros, since they return from the function, so a
        // failed creation is recorded as a non-fatal failure.
        EXPECT_EQ(
            RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        SetString(key, L"Version", L"6.30");
        SetString(key, L"InstallDir", installDir);
        RegCloseKey(key);
    }
    // Deleting a key without subkeys takes its values along, so Version and InstallDir need no
    // removal of their own.
    ~RegisteredSite() { RegDeleteKeyW(HKEY_LOCAL_MACHINE, path.c_str()); }

private:
    static void SetString(HKEY key, const wchar_t* name, const std::wstring& value)
    {
        // The registry counts bytes and expects the terminating null to be included: "6.30" is
        // five wide characters, stored as 10 bytes.
        EXPECT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }
    std::wstring path;
};

TEST(InstallerCommandLineSites, InstallDirOfASiteInstalledElsewhereIsRejected)
{
    RegisteredSite site(L"Tandrel SSH Server - CmdE2ELab", L"C:\\Sites\\Tandrel SSH Server - CmdE2ELab");
    const std::string message = UsageError("The provided '-installDir' parameter points to a site which is already\n"
                                           "installed in a different directory. Remove the existing site installation\n"
                                           "before attempting to install into the specified directory.");
    // The first line names the site through the last part of the folder alone. The second reaches
    // the same folder by way of "..", so it is rejected only if the path is resolved before it is
    // compared. The doubled backslash before the closing quote is command line syntax for one
    // backslash; a single one would escape the quote.
    for (const wchar_t* arguments :
         {L"\"-installDir=C:\\Other\\Tandrel SSH Server - CmdE2ELab\" -acceptEULA",
          L"\"-installDir=C:\\Sites\\x\\..\\..\\Other\\Tandrel SSH Server - CmdE2ELab\\\\\" -site=CmdE2ELab"})
    {
        const testsupport::ProcessResult result = RunInstaller(arguments);
        EXPECT_EQ(result.exitCode, 210u);
        EXPECT_EQ(result.output, message);
    }
    // The registered folder written with a trailing backslash is that same folder: the run goes on to the
    // licence check.
    const testsupport::ProcessResult same =
        RunInstaller(L"\"-installDir=C:\\Sites\\Tandrel SSH Server - CmdE2ELab\\\\\" -site=CmdE2ELab");
    EXPECT_EQ(same.exitCode, 140u) << same.output;
}

TEST(InstallerCommandLineSites, FormerNamingMatchesTheSite)
{
    // No mismatch for the site registered in the former naming; the licence check then ends the run.
    RegisteredSite site(L"Halvern-CmdE2EOld", L"C:\\Old\\Halvern-CmdE2EOld");
    // The second line differs from the registered folder in case, so the match must ignore case.
    for (const wchar_t* arguments : {L"-site=CmdE2EOld", L"\"-installDir=c:\\old\\halvern-cmde2eold\""})
    {
        const testsupport::ProcessResult result = RunInstaller(arguments);
        EXPECT_EQ(result.exitCode, 140u);
        EXPECT_EQ(result.output, Piped(ExpectedText::EulaNotAccepted));
    }
}

TEST(InstallerCommandLineRename, DirectoryOnAnotherDriveIsRejectedWith116)
{
    // The build directory is on Z:, the default directory of the site on C:.
    const std::wstring otherDrive = testsupport::TestEnv::BinDir();
    // The case proves nothing if both directories share a drive, so such a setup stops the test
    // here. The upper-casing also catches a drive written as "c:".
    ASSERT_NE(towupper(otherDrive[0]), L'C');
    // The licence is accepted so that the run does not end with 140 before it gets to the
    // directories.
    const testsupport::ProcessResult result = RunInstaller(
        L"-site=CmdE2ERename -acceptEULA " + testsupport::QuoteArgument(L"-renameExistingDir=" + otherDrive));
    EXPECT_EQ(result.exitCode, 116u);
    EXPECT_EQ(result.output, Piped(ExpectedText::DifferentDrive + "\n"));
}

TEST(InstallerRun, ReportsCompletionOnlyForASuccessfulRun)
{
    const testsupport::ProcessResult result = RunInstaller(L"-site=CmdE2ERun -acceptEULA");
    ASSERT_FALSE(result.timedOut);
    const bool completed =
        result.output.find("Tandrel SSH Server 6.31 installation completed.\r\n") != std::string::npos;
    // Either outcome of the run is accepted, but message and code must agree: an exit code below
    // 100 without the completion line fails, and so does 150 with it.
    EXPECT_EQ(completed, result.exitCode < 100) << result.output;
    if (result.exitCode >= 100)
    {
        EXPECT_NE(result.output.find("ERROR: "), std::string::npos) << result.output;
    }
}
} // namespace
