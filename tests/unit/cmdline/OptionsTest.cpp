// The installer's options: processing order, validations and their messages, and the resulting state.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "winsys/CommandLineArgument.h"
#include "winsys/Path.h"
#include "core/InstallerState.h"
#include "core/SiteDirectory.h"
#include "core/SiteNames.h"
#include "installer/InstallDirCheck.h"
#include "installer/Options.h"
#include "OptionsOutcome.h"

namespace {
// Goes before a plain site id to form the full site name, which is also the last part of the
// site's folder.
const std::wstring Prefix = L"Tandrel SSH Server - ";
// The first argument is taken as the program path and is not reported as unused, so each test line
// needs one. The trailing space lets the arguments be appended directly.
const std::wstring Unattended = L"\"C:\\x\\TnSshServer-Inst.exe\" ";

// Expects the full site name, prefix included, and gives the folder used when -site comes without
// -installDir.
std::wstring DefaultDirOf(const std::wstring& siteName)
{
    return JoinPath(ProgramFilesDir(), siteName);
}

// One row of the option table. exitCode and message keep their defaults unless the kind calls for
// them, and they are compared in any case, so an accepted line must also have exit code 0 and an
// empty message.
struct OptionsCase
{
    const char* what;
    std::wstring arguments;
    OptionsOutcome::Kind kind;
    DWORD exitCode = 0;
    std::wstring message;
    // Inspects the state records after the options were read. The default is an empty lambda and
    // not an empty std::function, because calling the latter throws.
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
// The message is the complete expected text, not a part of it. It is copied into the row, so the
// row does not depend on the lifetime of the view's source.
OptionsCase Rejected(const char* what, std::wstring arguments, std::wstring_view message)
{
    return {what, std::move(arguments), OptionsOutcome::UsageError, 0, std::wstring(message), [] {}};
}

const std::wstring Lab = L"CmdUnitLab";
const std::wstring LabSite = Prefix + Lab;

// The rows also fix the order of the checks, which decides the message when several things are
// wrong. Help comes first, with code 200 ahead of 201 whatever the order on the line. Then follow
// the folder to rename, force together with an abort mask, the site and the install folder. Unused
// arguments come last: `extra` alone complains about the missing folder and not about the
// parameter.
std::vector<OptionsCase> Cases()
{
    return {
        Accepted("no arguments: interactive, nothing read", L"",
                 [] {
                     // Without arguments both fields keep their reset values, so no folder is
                     // demanded either.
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
        Accepted("force with an empty abort value", L"-force -abortOnWarning= -site=" + Lab,
                 [] {
                     // The conflict with force depends on the mask and not on the option being
                     // present: an empty value gives mask 0, and the line is accepted.
                     EXPECT_TRUE(InstallerState().force);
                     EXPECT_EQ(InstallerState().abortOnWarningMask, 0);
                 }),
        Accepted("flags", L"-noRollback -acceptEULA -force -site=" + Lab,
                 [] {
                     // The reset sets interactive to true, so false here shows that arguments
                     // without -interactive switch it off.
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
        Accepted("site equal to the default name", L"\"-site=TANDREL SSH SERVER\"",
                 [] { EXPECT_EQ(SiteNameFromDirectory(InstallerState().installDir), L"Tandrel SSH Server"); }),
        Accepted("site equal to the former default name", L"-site=halvern",
                 [] { EXPECT_EQ(SiteNameFromDirectory(InstallerState().installDir), L"Tandrel SSH Server"); }),
        Accepted("defaultSite", L"-defaultSite",
                 [] { EXPECT_EQ(SiteNameFromDirectory(InstallerState().installDir), L"Tandrel SSH Server"); }),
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
        Accepted("installDir made canonical", L"\"-installDir= C:\\CmdUnit\\x\\..\\" + LabSite + L"\\ \\\\\"",
                 [] { EXPECT_EQ(InstallerState().installDir, L"C:\\CmdUnit\\" + LabSite); }),
        Accepted("relative installDir made absolute", L"\"-installDir=rel\\" + LabSite + L"\"",
                 [] {
                     // The expected folder is built from the current directory at run time,
                     // because a relative -installDir is resolved against it and the tests can be
                     // started from anywhere.
                     wchar_t current[MAX_PATH];
                     ASSERT_NE(GetCurrentDirectoryW(MAX_PATH, current), 0u);
                     EXPECT_EQ(InstallerState().installDir, JoinPath(JoinPath(current, L"rel"), LabSite));
                 }),
        Rejected("site checked before installDir", L"-site= \"-installDir=C:\\CmdUnit\\" + LabSite + L"\"",
                 InvalidSiteNameText),
        Accepted("interactive without a directory", L"-interactive",
                 [] {
                     // A plain -interactive lifts the demand for an install folder. With a value,
                     // as in `-interactive=yes`, it does not count, and the line ends with the
                     // message about the missing folder.
                     EXPECT_TRUE(InstallerState().interactive);
                     EXPECT_TRUE(InstallerState().installDir.empty());
                 }),
        Accepted("interactive with a site", L"-interactive -acceptEULA -site=" + Lab,
                 [] {
                     // An interactive run still takes the folder from -site, so the two options
                     // can be combined.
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
                 L"-renameExistingDir=C:\\CmdUnit\\none -force -abortOnWarning", RenameExistingDirNotDirectoryText),
        Accepted("empty renameExistingDir is used and ignored", L"-renameExistingDir= -site=" + Lab,
                 [] { EXPECT_TRUE(InstallerState().renameExistingDir.empty()); }),
        Accepted("product options", L"-site=" + Lab + L" -startService -startTssCtrl -KEYPAIRS=k.txt",
                 [] {
                     // Flags and files of the product go into the second state record. `k.txt` is
                     // relative and becomes absolute through the current directory, while a file
                     // that was not named stays empty.
                     EXPECT_TRUE(TssInstallerState().startService);
                     EXPECT_TRUE(TssInstallerState().startControlPanel);
                     wchar_t current[MAX_PATH];
                     ASSERT_NE(GetCurrentDirectoryW(MAX_PATH, current), 0u);
                     EXPECT_EQ(TssInstallerState().keypairsFile, JoinPath(current, L"k.txt"));
                     EXPECT_TRUE(TssInstallerState().settingsFile.empty());
                 }),
        Accepted("absolute configuration files",
                 L"-site=" + Lab + L" \"-settings=C:\\My Keys\\..\\s.wst\" -siteTypeSettings=C:\\t.wst",
                 [] {
                     // The path is made canonical as well: `C:\My Keys\..\s.wst` loses the folder
                     // and its `..`.
                     EXPECT_EQ(TssInstallerState().settingsFile, L"C:\\s.wst");
                     EXPECT_EQ(TssInstallerState().siteTypeSettingsFile, L"C:\\t.wst");
                 }),
        Rejected("product flags with values are unused", L"-site=" + Lab + L" -startService=1 -keypairs",
                 L"Unexpected command parameter: -keypairs.\nUnexpected command parameter: -startService=1."),
    };
}

class Options : public testing::TestWithParam<OptionsCase>
{};

// Runs one row through the whole option processing, with a fresh state each time, so rows do not
// influence one another.
TEST_P(Options, EndAsDocumented)
{
    const OptionsCase& c = GetParam();
    SCOPED_TRACE(c.what);
    const OptionsOutcome outcome = ProcessOptions(Unattended + c.arguments);
    // None of the three comparisons is fatal, so a wrong kind is reported together with the
    // message that explains it.
    EXPECT_EQ(outcome.kind, c.kind);
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    EXPECT_EQ(outcome.message, c.message);
    // Depends on the actual outcome and not on the expected one. After a refusal the state may be
    // only partly filled, and checking it would bury the real failure under further ones.
    if (outcome.kind == OptionsOutcome::Accepted)
        c.check();
}

INSTANTIATE_TEST_SUITE_P(Table, Options, testing::ValuesIn(Cases()));

// The value is given as the option should receive it, without quoting; the tests add that. The
// message is the complete text of the refusal.
struct RefusalCase
{
    std::wstring value;
    std::wstring message;
};

// Site ids that cannot be a folder, service and key name as they stand; ids that existing sites use.
TEST(OptionsSiteId, UnsafeIdsAreRefusedAndOrdinaryOnesKept)
{
    const std::wstring unsafe(UnsafeSiteIdText);
    const std::wstring invalid(InvalidSiteNameText);
    // Two messages occur. `..` has nothing but punctuation and counts as no name, whereas `..lab`
    // is a name that cannot be used as it stands. Reserved device names are refused in any case
    // and also with an extension, as in `nul.tar.gz` or `COM1 .log`. The last two rows show that a
    // current or former prefix is removed before the rest is checked. The literal with the lone
    // surrogate is split because the b would otherwise be read as another hex digit.
    const std::vector<RefusalCase> refused = {
        {L"a/b", unsafe},
        {L"a\\b", unsafe},
        {L"a\\..\\..\\Windows\\Temp\\y", unsafe},
        {L"..\\lab", unsafe},
        {L"..", invalid},
        {L"..lab", unsafe},
        {L"lab..", unsafe},
        {L".lab", unsafe},
        {L"lab.", unsafe},
        {L"lab ", unsafe},
        {L" lab", unsafe},
        {L"lab. ", unsafe},
        {L"CON", unsafe},
        {L"con", unsafe},
        {L"NUL", unsafe},
        {L"PRN", unsafe},
        {L"AUX", unsafe},
        {L"LPT1", unsafe},
        {L"COM1", unsafe},
        {L"com9", unsafe},
        {L"LPT\u00B9", unsafe},
        {L"CON.txt", unsafe},
        {L"nul.tar.gz", unsafe},
        {L"COM1 .log", unsafe},
        {L"Lpt1.x", unsafe},
        {L"lab\t1", unsafe},
        {L"lab\n1", unsafe},
        {L"lab\x01", unsafe},
        {L"lab\x7f", unsafe},
        {L"lab\x85", unsafe},
        {L"a:b", unsafe},
        {L"lab:stream", unsafe},
        {L"a*b", unsafe},
        {L"a?b", unsafe},
        {L"a\"b", unsafe},
        {L"a<b", unsafe},
        {L"a>b", unsafe},
        {L"a|b", unsafe},
        {L"a\xD800"
         L"b",
         unsafe},
        {std::wstring(MaxSiteIdLength + 1, L'x'), unsafe},
        {L"Halvern-a/b", unsafe},
        {L"Tandrel SSH Server - lab.", unsafe},
    };
    for (const RefusalCase& c : refused)
    {
        // Values with tabs, line breaks and control characters are printed in escaped form, so the
        // failing row can be recognised.
        SCOPED_TRACE(testing::PrintToString(c.value));
        // Quoting is needed for ids with blanks, tabs or quotes; without it `lab ` would lose its
        // space and `a"b` would be cut differently, and the test would check another id.
        const OptionsOutcome outcome = ProcessOptions(Unattended + OptionArgument(L"site", c.value, Quoting::Always));
        EXPECT_EQ(outcome.kind, OptionsOutcome::UsageError);
        EXPECT_EQ(outcome.message, c.message);
    }
    // Counterparts to the refused ids: COM10 and CONSOLE merely begin like a device name, a dot or
    // space is allowed inside the id, and a name of exactly MaxSiteIdLength characters still
    // passes where one more is refused.
    for (const std::wstring& id :
         {std::wstring(L"Lab"), std::wstring(L"\u0421\u0430\u0439\u04429"), std::wstring(L"\u7AD9\u70B99"),
          std::wstring(L"my site"), std::wstring(L"a.b"), std::wstring(L"a-b_c"), std::wstring(L"COM10"),
          std::wstring(L"CONSOLE"), std::wstring(L"my site!"), std::wstring(MaxSiteIdLength, L'x')})
    {
        SCOPED_TRACE(testing::PrintToString(id));
        const OptionsOutcome outcome = ProcessOptions(Unattended + OptionArgument(L"site", id, Quoting::Always));
        EXPECT_EQ(outcome.kind, OptionsOutcome::Accepted) << testing::PrintToString(outcome.message);
        // The id must arrive in the folder name unchanged, including letters outside ASCII and the
        // exclamation mark.
        EXPECT_EQ(InstallerState().installDir, DefaultDirOf(Prefix + id));
    }
}

// The returned length does not count the terminating null, so it is exactly the length of the
// string. If the call fails it is 0 and the result is empty.
std::wstring WindowsFolder()
{
    wchar_t buffer[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(buffer, MAX_PATH);
    return std::wstring(buffer, length);
}

// Folders that are not a site's own: roots, the Windows folder and below, program files itself.
TEST(OptionsInstallDir, SystemFoldersAreRefused)
{
    // Both folders are asked from the system, so the rows also hold where Windows or the program
    // files are not in their usual place.
    const std::wstring windows = WindowsFolder();
    const std::wstring programFiles = ProgramFilesDir();
    // Made into a string so that the folder can be appended with +, since each refusal ends with
    // the folder it is about.
    const std::wstring root(InstallDirIsRootText);
    const std::wstring inWindows(InstallDirInWindowsText);
    // For roots, the Windows folder and program files, the message shows the folder in canonical
    // form: `C:\x\..` is reported as `C:\`, and a trailing backslash after the Windows folder is
    // gone. A share root keeps its backslash if it was given one. Drive-relative paths, device
    // paths and blanks are reported as typed. `system32\..` below Windows leads back to Windows
    // itself, which shows that the path is resolved before it is compared.
    const std::vector<RefusalCase> refused = {
        {L"C:\\", root + L"C:\\"},
        {L"C:\\\\ ", root + L"C:\\"},
        {L"C:\\.", root + L"C:\\"},
        {L"C:\\x\\..", root + L"C:\\"},
        {L"\\\\server\\share", root + L"\\\\server\\share"},
        {L"\\\\server\\share\\", root + L"\\\\server\\share\\"},
        {L"C:", std::wstring(InstallDirIsDriveRelativeText) + L"C:"},
        {L"C:Tandrel SSH Server - Lab", std::wstring(InstallDirIsDriveRelativeText) + L"C:Tandrel SSH Server - Lab"},
        {windows, inWindows + windows},
        {windows + L"\\", inWindows + windows},
        {windows + L"\\Temp\\Tandrel SSH Server - Lab", inWindows + windows + L"\\Temp\\Tandrel SSH Server - Lab"},
        {windows + L"\\system32\\..", inWindows + windows},
        {programFiles, std::wstring(InstallDirIsProgramFilesText) + programFiles},
        {programFiles + L"\\", std::wstring(InstallDirIsProgramFilesText) + programFiles},
        {L"\\\\?\\C:\\Sites\\Tandrel SSH Server - Lab",
         std::wstring(InstallDirIsDeviceText) + L"\\\\?\\C:\\Sites\\Tandrel SSH Server - Lab"},
        {L"   ", std::wstring(InstallDirNotAPathText) + L"   "},
    };
    for (const RefusalCase& c : refused)
    {
        // Names the value in every failure message, as several rows share the same kind of
        // refusal.
        SCOPED_TRACE(testing::PrintToString(c.value));
        const OptionsOutcome outcome =
            ProcessOptions(Unattended + OptionArgument(L"installDir", c.value, Quoting::Always));
        EXPECT_EQ(outcome.kind, OptionsOutcome::UsageError);
        EXPECT_EQ(outcome.message, c.message);
    }
    // Counter-check for the program files rows: only that folder itself is refused, while a site's
    // folder directly below it is the normal case and must pass unchanged.
    const std::wstring own = JoinPath(programFiles, LabSite);
    const OptionsOutcome outcome = ProcessOptions(Unattended + OptionArgument(L"installDir", own, Quoting::Always));
    EXPECT_EQ(outcome.kind, OptionsOutcome::Accepted) << testing::PrintToString(outcome.message);
    EXPECT_EQ(InstallerState().installDir, own);
}

// A scratch directory with spaces in its name, removed afterwards.
class ScratchDirectory
{
public:
    // The process id in the name keeps test processes that run at the same time from sharing one
    // folder. The spaces make sure that the paths only work when quoted.
    ScratchDirectory()
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        path = JoinPath(temp, L"cmdline rename " + std::to_wstring(GetCurrentProcessId()));
        CreateDirectoryW(path.c_str(), nullptr);
    }
    // RemoveDirectoryW removes only an empty folder, so a test that creates a file in it has to
    // delete that file before the object goes out of scope.
    ~ScratchDirectory() { RemoveDirectoryW(path.c_str()); }
    // Ends without a backslash, which is the form the state is expected to hold.
    std::wstring path;
};

// The value has blanks on both sides and a backslash after the folder, all of which must be gone
// from the state. The space between that backslash and the closing quote matters: directly before
// the quote, the backslash would make it literal and -site would become part of the value.
TEST(OptionsRenameExistingDir, TrimmedAndWithoutTrailingBackslash)
{
    ScratchDirectory directory;
    const OptionsOutcome outcome =
        ProcessOptions(Unattended + L"\"-renameExistingDir= \t" + directory.path + L"\\ \" -site=" + Lab);
    // Fatal, because the state fields below mean something only if the line was accepted.
    ASSERT_EQ(outcome.kind, OptionsOutcome::Accepted) << outcome.message;
    EXPECT_EQ(InstallerState().renameExistingDir, directory.path);
    EXPECT_EQ(InstallerState().installDir, DefaultDirOf(LabSite));
}

// Naming a folder to rename does not decide where the site is installed: an explicit -installDir
// on another drive is kept as given. The scratch folder has to exist, since a missing one is
// refused.
TEST(OptionsRenameExistingDir, KeepsAGivenInstallDir)
{
    ScratchDirectory directory;
    const OptionsOutcome outcome = ProcessOptions(Unattended + L"\"-renameExistingDir=" + directory.path +
                                                  L"\" \"-installDir=D:\\New\\" + LabSite + L"\"");
    ASSERT_EQ(outcome.kind, OptionsOutcome::Accepted) << outcome.message;
    EXPECT_EQ(InstallerState().installDir, L"D:\\New\\" + LabSite);
}

// Existence alone is not enough: the path exists here, but as a file, and gets the same message as
// a missing folder.
TEST(OptionsRenameExistingDir, AFileIsNotADirectory)
{
    ScratchDirectory directory;
    const std::wstring file = JoinPath(directory.path, L"file.txt");
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    // Leaves the test early if the file could not be created, since the refusal would then come
    // from a missing path and prove nothing. The scratch folder is still removed by its
    // destructor.
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Only the existence of the file matters. It is closed at once because it was opened without
    // sharing and an open handle would block the deletion below.
    CloseHandle(h);
    const OptionsOutcome outcome = ProcessOptions(Unattended + L"\"-renameExistingDir=" + file + L"\" -site=" + Lab);
    // Comes before the expectations and before the end of the scope, so that the folder is empty
    // when its destructor removes it.
    DeleteFileW(file.c_str());
    EXPECT_EQ(outcome.kind, OptionsOutcome::UsageError);
    EXPECT_EQ(outcome.message, RenameExistingDirNotDirectoryText);
}

struct MaskCase
{
    std::wstring value;
    BYTE mask;
};

// Each run of digits is a number and every other character separates. The numbers are combined
// with OR and not added: `4;16 4` gives 20, not 24. A number above 255 gives 255 and is not cut to
// its low byte, which would be 0 for 256 and 2560 and 44 for 300. The row of twenty nines does not
// fit into 64 bits, so the cap must also hold where plain arithmetic would overflow. No digits at
// all give 0.
TEST(AbortOnWarningMask, EveryNumberOredAndCapped)
{
    const std::vector<MaskCase> cases = {
        {L"", 0},
        {L"4,16", 20},
        {L"20", 20},
        {L"4;16 4", 20},
        {L"300", 255},
        {L"256", 255},
        {L"255", 255},
        {L"2560", 255},
        {L",4", 4},
        {L"x8y", 8},
        {L"abc", 0},
        {L"007", 7},
        {L"1,2,4,8,16,32", 63},
        {L"99999999999999999999", 255},
    };
    // The values contain only ASCII, so copying them character by character into a narrow string
    // for the failure message loses nothing.
    for (const MaskCase& c : cases)
        EXPECT_EQ(ParseAbortOnWarningMask(c.value), c.mask) << std::string(c.value.begin(), c.value.end());
}
} // namespace
