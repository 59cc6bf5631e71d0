// The installer's options: processing order, validations and their messages, and the resulting state.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "OptionsOutcome.h"
#include "core/InstallerState.h"
#include "installer/Options.h"
#include "core/SiteDirectory.h"
#include "winsys/Path.h"

namespace
{
const std::wstring Prefix = L"Tandrel SSH Server - ";
const std::wstring Unattended = L"\"C:\\x\\TnSshServer-Inst.exe\" ";

std::wstring DefaultDirOf(const std::wstring& siteName) { return JoinPath(ProgramFilesDir(), siteName); }

struct OptionsCase
{
    const char* what;
    std::wstring arguments;
    OptionsOutcome::Kind kind;
    DWORD exitCode = 0;
    std::wstring message;
    std::function<void()> check = [] {};
};

OptionsCase Accepted(const char* what, std::wstring arguments, std::function<void()> check)
{
    return {what, std::move(arguments), OptionsOutcome::Accepted, 0, L"", std::move(check)};
}
OptionsCase Exits(const char* what, std::wstring arguments, DWORD code)
{
    return {what, std::move(arguments), OptionsOutcome::SilentExitCode, code, L"", [] {}};
}
OptionsCase Rejected(const char* what, std::wstring arguments, std::wstring_view message)
{
    return {what, std::move(arguments), OptionsOutcome::UsageError, 0, std::wstring(message), [] {}};
}

const std::wstring Lab = L"CmdUnitLab";
const std::wstring LabSite = Prefix + Lab;

std::vector<OptionsCase> Cases()
{
    return {
        Accepted("no arguments: interactive, nothing read", L"", [] {
            EXPECT_TRUE(InstallerState().interactive);
            EXPECT_TRUE(InstallerState().installDir.empty());
        }),
        Rejected("only an extra parameter: missing directory, not unused", L"extra", MissingInstallDirText),
        Exits("help wins over unknown options", L"-bogus -help -force -abortOnWarning extra", 200),
        Exits("slash help", L"/help", 200),
        Exits("upper-case help", L"-HELP", 200),
        Exits("mixed-case help", L"-Help", 200),
        Exits("question mark", L"-?", 200),
        Exits("h", L"/h", 200),
        Exits("help before help-codes", L"-help-codes -help", 200),
        Exits("help-code", L"-help-code", 201),
        Exits("help-codes with errors", L"-help-codes -force -abortOnWarning", 201),
        Rejected("help with a value is not help", L"-help=1", MissingInstallDirText),
        Rejected("force with a value is unused", L"-force=1 -site=" + Lab, L"Unexpected command parameter: -force=1."),
        Accepted("abortOnWarning without a value", L"-abortOnWarning -site=" + Lab,
                 [] { EXPECT_EQ(InstallerState().abortOnWarningMask, 255); }),
        Accepted("abortOnWarning list", L"-abortOnWarning=4,16 -site=" + Lab,
                 [] { EXPECT_EQ(InstallerState().abortOnWarningMask, 20); }),
        Accepted("abortOnWarning above 255", L"-abortOnWarning=300 -site=" + Lab,
                 [] { EXPECT_EQ(InstallerState().abortOnWarningMask, 255); }),
        Accepted("abortOnWarnings spelling", L"-ABORTONWARNINGS=8 -site=" + Lab,
                 [] { EXPECT_EQ(InstallerState().abortOnWarningMask, 8); }),
        Accepted("empty abortOnWarning is used and leaves 0", L"-abortOnWarning= -site=" + Lab,
                 [] { EXPECT_EQ(InstallerState().abortOnWarningMask, 0); }),
        Rejected("only the first abort option is read", L"-abortOnWarning=4 -abortOnWarnings=8 -site=" + Lab,
                 L"Unexpected command parameter: -abortOnWarnings=8."),
        Rejected("force with abortOnWarning", L"-force -abortOnWarning -site=" + Lab, ForceWithAbortOnWarningText),
        Rejected("force with an abort list", L"-abortOnWarning=16 -force", ForceWithAbortOnWarningText),
        Accepted("force with an empty abort value", L"-force -abortOnWarning= -site=" + Lab, [] {
            EXPECT_TRUE(InstallerState().force);
            EXPECT_EQ(InstallerState().abortOnWarningMask, 0);
        }),
        Accepted("flags", L"-noRollback -acceptEULA -force -site=" + Lab, [] {
            EXPECT_FALSE(InstallerState().interactive);
            EXPECT_TRUE(InstallerState().noRollback);
            EXPECT_TRUE(InstallerState().acceptEULA);
            EXPECT_TRUE(InstallerState().force);
        }),
        Accepted("named site in the default directory", L"-site=" + Lab,
                 [] { EXPECT_EQ(InstallerState().installDir, DefaultDirOf(LabSite)); }),
        Accepted("site with the current prefix", L"\"-site=tandrel ssh server - " + Lab + L"\"",
                 [] { EXPECT_EQ(InstallerState().installDir, DefaultDirOf(LabSite)); }),
        Accepted("site with the former prefix", L"-site=Halvern-" + Lab,
                 [] { EXPECT_EQ(InstallerState().installDir, DefaultDirOf(LabSite)); }),
        Accepted("site keeps characters outside the id set", L"\"-site=my site!\"",
                 [] { EXPECT_EQ(InstallerState().installDir, DefaultDirOf(Prefix + L"my site!")); }),
        Accepted("site equal to the default name", L"\"-site=TANDREL SSH SERVER\"", [] {
            EXPECT_EQ(SiteNameFromDirectory(InstallerState().installDir), L"Tandrel SSH Server");
        }),
        Accepted("site equal to the former default name", L"-site=halvern", [] {
            EXPECT_EQ(SiteNameFromDirectory(InstallerState().installDir), L"Tandrel SSH Server");
        }),
        Accepted("defaultSite", L"-defaultSite", [] {
            EXPECT_EQ(SiteNameFromDirectory(InstallerState().installDir), L"Tandrel SSH Server");
        }),
        Rejected("empty site", L"-site=", InvalidSiteNameText),
        Rejected("site of spaces and punctuation", L"\"-site= !! .\"", InvalidSiteNameText),
        Rejected("site that is only the prefix", L"\"-site=Tandrel SSH Server - \"", InvalidSiteNameText),
        Rejected("site that is only the former prefix", L"-site=Halvern-", InvalidSiteNameText),
        Rejected("site with defaultSite", L"-site=" + Lab + L" -defaultSite",
                 L"Unexpected command parameter: -defaultSite."),
        Rejected("defaultSite with a value", L"-defaultSite=1", MissingInstallDirText),
        Accepted("installDir matching the site", L"\"-installDir=C:\\CmdUnit\\" + LabSite + L"\" -site=" + Lab,
                 [] { EXPECT_EQ(InstallerState().installDir, L"C:\\CmdUnit\\" + LabSite); }),
        Rejected("installDir naming another site", L"\"-installDir=C:\\CmdUnit\\" + LabSite + L"\" -site=Other",
                 MismatchingInstallDirAndSiteText),
        Accepted("installDir taken as given", L"\"-installDir= C:\\CmdUnit\\" + LabSite + L"\\\\\"", [] {
            EXPECT_EQ(InstallerState().installDir, L" C:\\CmdUnit\\" + LabSite + L"\\");
        }),
        Rejected("site checked before installDir", L"-site= \"-installDir=C:\\CmdUnit\\" + LabSite + L"\"",
                 InvalidSiteNameText),
        Accepted("interactive without a directory", L"-interactive", [] {
            EXPECT_TRUE(InstallerState().interactive);
            EXPECT_TRUE(InstallerState().installDir.empty());
        }),
        Accepted("interactive with a site", L"-interactive -acceptEULA -site=" + Lab, [] {
            EXPECT_TRUE(InstallerState().interactive);
            EXPECT_EQ(InstallerState().installDir, DefaultDirOf(LabSite));
        }),
        Rejected("interactive with a value is unattended", L"-interactive=yes", MissingInstallDirText),
        Rejected("interactive run still rejects unused options", L"-interactive -bogus",
                 L"Unexpected command parameter: -bogus."),
        Rejected("unused parameter after a valid site", L"-site=" + Lab + L" extra",
                 L"Unexpected command option: extra."),
        Rejected("several unused arguments at once", L"b -site=" + Lab + L" -zz -AA=1 a",
                 L"Unexpected command option: b.\nUnexpected command option: a.\n"
                 L"Unexpected command parameter: -AA=1.\nUnexpected command parameter: -zz."),
        Rejected("missing renameExistingDir directory", L"\"-renameExistingDir=C:\\CmdUnit\\no such dir\" -site=" + Lab,
                 RenameExistingDirNotDirectoryText),
        Rejected("renameExistingDir of blanks", L"\"-renameExistingDir= \t \" -site=" + Lab,
                 RenameExistingDirNotDirectoryText),
        Rejected("renameExistingDir checked before force",
                 L"-renameExistingDir=C:\\CmdUnit\\none -force -abortOnWarning",
                 RenameExistingDirNotDirectoryText),
        Accepted("empty renameExistingDir is used and ignored", L"-renameExistingDir= -site=" + Lab,
                 [] { EXPECT_TRUE(InstallerState().renameExistingDir.empty()); }),
        Accepted("product options", L"-site=" + Lab + L" -startService -startTssCtrl -KEYPAIRS=k.txt", [] {
            EXPECT_TRUE(TssInstallerState().startService);
            EXPECT_TRUE(TssInstallerState().startControlPanel);
            wchar_t current[MAX_PATH];
            ASSERT_NE(GetCurrentDirectoryW(MAX_PATH, current), 0u);
            EXPECT_EQ(TssInstallerState().keypairsFile, JoinPath(current, L"k.txt"));
            EXPECT_TRUE(TssInstallerState().settingsFile.empty());
        }),
        Accepted("absolute configuration files", L"-site=" + Lab
                     + L" \"-settings=C:\\My Keys\\..\\s.wst\" -siteTypeSettings=C:\\t.wst", [] {
            EXPECT_EQ(TssInstallerState().settingsFile, L"C:\\s.wst");
            EXPECT_EQ(TssInstallerState().siteTypeSettingsFile, L"C:\\t.wst");
        }),
        Rejected("product flags with values are unused", L"-site=" + Lab + L" -startService=1 -keypairs",
                 L"Unexpected command parameter: -keypairs.\nUnexpected command parameter: -startService=1."),
    };
}

class Options : public testing::TestWithParam<OptionsCase>
{
};

TEST_P(Options, EndAsDocumented)
{
    const OptionsCase& c = GetParam();
    SCOPED_TRACE(c.what);
    const OptionsOutcome outcome = ProcessOptions(Unattended + c.arguments);
    EXPECT_EQ(outcome.kind, c.kind);
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    EXPECT_EQ(outcome.message, c.message);
    if (outcome.kind == OptionsOutcome::Accepted)
        c.check();
}

INSTANTIATE_TEST_SUITE_P(Table, Options, testing::ValuesIn(Cases()));

// A scratch directory with spaces in its name, removed afterwards.
class ScratchDirectory
{
public:
    ScratchDirectory()
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        path = JoinPath(temp, L"cmdline rename " + std::to_wstring(GetCurrentProcessId()));
        CreateDirectoryW(path.c_str(), nullptr);
    }
    ~ScratchDirectory() { RemoveDirectoryW(path.c_str()); }
    std::wstring path;
};

TEST(OptionsRenameExistingDir, TrimmedAndWithoutTrailingBackslash)
{
    ScratchDirectory directory;
    const OptionsOutcome outcome =
        ProcessOptions(Unattended + L"\"-renameExistingDir= \t" + directory.path + L"\\ \" -site=" + Lab);
    ASSERT_EQ(outcome.kind, OptionsOutcome::Accepted) << outcome.message;
    EXPECT_EQ(InstallerState().renameExistingDir, directory.path);
    EXPECT_EQ(InstallerState().installDir, DefaultDirOf(LabSite));
}

TEST(OptionsRenameExistingDir, KeepsAGivenInstallDir)
{
    ScratchDirectory directory;
    const OptionsOutcome outcome = ProcessOptions(Unattended + L"\"-renameExistingDir=" + directory.path
                                                  + L"\" \"-installDir=D:\\New\\" + LabSite + L"\"");
    ASSERT_EQ(outcome.kind, OptionsOutcome::Accepted) << outcome.message;
    EXPECT_EQ(InstallerState().installDir, L"D:\\New\\" + LabSite);
}

TEST(OptionsRenameExistingDir, AFileIsNotADirectory)
{
    ScratchDirectory directory;
    const std::wstring file = JoinPath(directory.path, L"file.txt");
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    const OptionsOutcome outcome = ProcessOptions(Unattended + L"\"-renameExistingDir=" + file + L"\" -site=" + Lab);
    DeleteFileW(file.c_str());
    EXPECT_EQ(outcome.kind, OptionsOutcome::UsageError);
    EXPECT_EQ(outcome.message, RenameExistingDirNotDirectoryText);
}

struct MaskCase
{
    std::wstring value;
    BYTE mask;
};

TEST(AbortOnWarningMask, EveryNumberOredAndCapped)
{
    const std::vector<MaskCase> cases = {
        {L"", 0},        {L"4,16", 20},   {L"20", 20},      {L"4;16 4", 20}, {L"300", 255},
        {L"256", 255},   {L"255", 255},   {L"2560", 255},   {L",4", 4},      {L"x8y", 8},
        {L"abc", 0},     {L"007", 7},     {L"1,2,4,8,16,32", 63}, {L"99999999999999999999", 255},
    };
    for (const MaskCase& c : cases)
        EXPECT_EQ(ParseAbortOnWarningMask(c.value), c.mask) << std::string(c.value.begin(), c.value.end());
}
}
