// The installer run end to end with existing installations in the uninstall entries: how -installDir,
// -site and -renameExistingDir are settled against them, and the Windows version check.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testsupport/ProcessRunner.h"
#include "testsupport/TestEnv.h"

namespace {

const wchar_t* const UninstallRoot = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// LabDir and OldDir are created on disk and have uninstall entries, so they stand for complete
// installations as far as the installer's selection can tell.
const std::wstring LabDir = L"C:\\TnSites\\Tandrel SSH Server - Lab";
// The folder and its entry carry a former product name. The cases below expect it to count as the
// site "Old" all the same.
const std::wstring OldDir = L"C:\\TnOld\\Halvern-Old";
// Has an uninstall entry but no folder on disk, so a refusal to use it can only come from the
// registry.
const std::wstring GoneDir = L"C:\\TnGone\\Tandrel SSH Server - Gone";
const std::wstring MySiteDir = L"C:\\TnSites\\Tandrel SSH Server - mysite";
const std::wstring CyrillicDir = L"C:\\TnSites\\Tandrel SSH Server - \u0421\u0430\u0439\u04429";
// The reverse of GoneDir: a folder on disk without an entry. Its last part equals that of GoneDir,
// so renaming one to the other keeps the site name and gets as far as the check for an occupied
// target.
const std::wstring UnregisteredDir = L"C:\\TnUnregistered\\Tandrel SSH Server - Gone";
// The '%' sits in a parent folder and not in the site name, so -site=Pct is a valid id and the
// rejection has to come from the recorded folder.
const std::wstring PercentDir = L"C:\\TnSites\\a%SystemRoot%b\\Tandrel SSH Server - Pct";

// The assertion returns from this helper only; a caller carries on after a failure, which is still
// recorded against the test.
void SetString(HKEY key, const wchar_t* name, const std::wstring& value)
{
    // The byte count includes the terminating null: "5.2" is stored as (3 + 1) * 2 = 8 bytes.
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             DWORD((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

// Writes just enough of an entry for the installer to find a site, its version and its folder. The
// uninst.exe it names is never created, so a case that went on to run it would not find a program
// there.
void WriteUninstallEntry(const std::wstring& keyName, const std::wstring& version, const std::wstring& installDir)
{
    HKEY key = nullptr;
    const std::wstring path = std::wstring(UninstallRoot) + L"\\" + keyName;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    SetString(key, L"Version", version);
    SetString(key, L"InstallDir", installDir);
    SetString(key, L"UninstallString", L"\"" + installDir + L"\\uninst.exe\"");
    RegCloseKey(key);
}

void DeleteUninstallEntry(const std::wstring& keyName)
{
    // The result is ignored, so an entry that is already gone does no harm. SHDeleteKeyW also
    // removes subkeys.
    SHDeleteKeyW(HKEY_LOCAL_MACHINE, (std::wstring(UninstallRoot) + L"\\" + keyName).c_str());
}

void CreateDirectories(const std::wstring& path)
{
    // Starting at 3 skips the drive root "C:\". Each later backslash ends a parent folder, and the
    // end of the path gives the folder itself: for OldDir, index 8 creates C:\TnOld and the last
    // step the full path. Folders that exist already make CreateDirectoryW fail, which is ignored
    // on purpose of repeated calls.
    for (size_t i = 3; i <= path.size(); ++i)
        if (i == path.size() || path[i] == L'\\')
            CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
}

// The installations here are imitations made of registry entries and a few empty folders. They are
// set up once and shared, so a test must not alter them.
class SiteSelection : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        WriteUninstallEntry(L"Tandrel SSH Server - Lab", L"6.30", LabDir);
        WriteUninstallEntry(L"Halvern-Old", L"5.2", OldDir);
        WriteUninstallEntry(L"Tandrel SSH Server - Gone", L"6.0", GoneDir);
        WriteUninstallEntry(L"Tandrel SSH Server - mysite", L"6.31", MySiteDir);
        WriteUninstallEntry(L"Tandrel SSH Server - \u0421\u0430\u0439\u04429", L"6.31", CyrillicDir);
        WriteUninstallEntry(L"Tandrel SSH Server - Pct", L"6.31", PercentDir);
        // Only these folders are created. The other entries point to folders that do not exist,
        // and creating GoneDir would change which of the two renaming errors its case meets.
        CreateDirectories(LabDir);
        CreateDirectories(OldDir);
        CreateDirectories(UnregisteredDir);
    }
    static void TearDownTestSuite()
    {
        // The names must match those written in SetUpTestSuite, or an entry outlives the suite and
        // influences later installer runs. The folders stay, which a repeated setup tolerates.
        for (const wchar_t* name :
             {L"Tandrel SSH Server - Lab", L"Halvern-Old", L"Tandrel SSH Server - Gone", L"Tandrel SSH Server - mysite",
              L"Tandrel SSH Server - \u0421\u0430\u0439\u04429", L"Tandrel SSH Server - Pct"})
            DeleteUninstallEntry(name);
    }

    // The arguments are appended as they are, so a value holding spaces must already be quoted,
    // which is what Option is for.
    static testsupport::ProcessResult Run(const std::wstring& arguments)
    {
        return testsupport::RunCaptured(testsupport::QuoteArgument(testsupport::TestEnv::InstallerPath()) + L" " +
                                        arguments);
    }
    static std::wstring Option(const wchar_t* name, const std::wstring& value)
    {
        // Name and value are quoted together as one argument, so the spaces in the site folders do
        // not split it.
        return testsupport::QuoteArgument(L"-" + std::wstring(name) + L"=" + value);
    }
};

struct RejectedCase
{
    // Appears only in the trace of a failing case.
    const char* what;
    std::wstring arguments;
    DWORD exitCode;
    // Only the beginning of the output is compared; further lines may follow these.
    std::vector<std::wstring> firstLines;
};

TEST_F(SiteSelection, RejectsDirectoriesAndSitesThatClash)
{
    // Problems with the directory or site end in 210, those with a renaming in 116. No case passes
    // -acceptEULA, yet its message must be the very first output, so these checks have to come
    // before anything else the installer prints. In the service clashes, "my site" loses its space
    // and meets the installed "mysite", while two Chinese characters and a 9 reduce to
    // TnSshServer-9, the name the Cyrillic site already uses.
    const RejectedCase cases[] = {
        {"a site installed elsewhere",
         L"-site=Lab " + Option(L"installDir", L"C:\\Elsewhere\\Tandrel SSH Server - Lab"),
         210,
         {L"The provided '-installDir' parameter points to a site which is already",
          L"installed in a different directory. Remove the existing site installation",
          L"before attempting to install into the specified directory."}},
        {"a former-named site installed elsewhere",
         Option(L"installDir", L"C:\\Elsewhere\\Tandrel SSH Server - Old"),
         210,
         {L"The provided '-installDir' parameter points to a site which is already"}},
        {"directory and site disagree",
         L"-site=Lab " + Option(L"installDir", L"C:\\TnSites\\Tandrel SSH Server - Other"),
         210,
         {L"Mismatching '-installDir' and '-site' parameters."}},
        {"no permitted character in the site id",
         L"-site=!!!",
         210,
         {L"The '-siteName' parameter is either empty or consists of invalid characters."}},
        {"neither directory nor site", L"-startService", 210, {L"Missing '-installDir' or '-site' parameter."}},
        {"a site id that climbs out of program files",
         Option(L"site", L"a\\..\\..\\Windows\\Temp\\y"),
         210,
         {L"The '-site' parameter may not hold control characters or any of \\ / : * ? \" < > | %, begin or end",
          L"with a space or a dot, be a device name such as CON, NUL, COM1 or LPT1, or be longer than 64 characters."}},
        {"a site id that is a device name",
         L"-site=CON.log",
         210,
         {L"The '-site' parameter may not hold control characters or any of \\ / : * ? \" < > | %, begin or end"}},
        // The service manager keeps the program path as REG_EXPAND_SZ: a '%' would expand for LocalSystem.
        {"a site id holding a '%'",
         L"-site=a%SystemRoot%b",
         210,
         {L"The '-site' parameter may not hold control characters or any of \\ / : * ? \" < > | %, begin or end"}},
        {"an installed site's folder holding a '%'",
         L"-site=Pct",
         210,
         {L"The site's folder holds a '%', which Windows would expand in the service's program path: " + PercentDir}},
        {"a folder holding a '%'",
         Option(L"installDir", L"C:\\a%SystemRoot%b\\Tandrel SSH Server"),
         210,
         {L"The '-installDir' parameter holds a '%', which Windows would expand in the service's program path: "
          L"C:\\a%SystemRoot%b\\Tandrel SSH Server"}},
        {"a site sharing the service of an installed one",
         Option(L"site", L"my site"),
         210,
         {L"The site 'Tandrel SSH Server - my site' would use the service and registry key 'TnSshServer-mysite'",
          L"of the installed site 'Tandrel SSH Server - mysite'. Choose a site name that differs from it in its "
          L"letters, digits, '-' or '_'."}},
        {"non-Latin ids that reduce to the same service name",
         Option(L"site", L"\u7AD9\u70B99"),
         210,
         {L"The site 'Tandrel SSH Server - ??9' would use the service and registry key 'TnSshServer-9'",
          L"of the installed site 'Tandrel SSH Server - ????9'. Choose a site name that differs from it in its "
          L"letters, digits, '-' or '_'."}},
        {"the Windows folder",
         Option(L"installDir", L"C:\\windows"),
         210,
         {L"The '-installDir' parameter names the Windows folder or a folder below it: C:\\windows"}},
        {"the root of a drive",
         Option(L"installDir", L"C:\\"),
         210,
         {L"The '-installDir' parameter names the root of a drive or share: C:\\"}},
        {"renaming onto another drive",
         L"-site=Old " + Option(L"renameExistingDir", OldDir) + L" " +
             Option(L"installDir", L"Z:\\TnNoSuchDir\\Tandrel SSH Server - Old"),
         116,
         {L"The selected installation directory, and the directory pointed to by '-renameExistingDir', must "
          L"reside on the same drive."}},
        {"renaming onto a share",
         Option(L"renameExistingDir", OldDir) + L" " +
             Option(L"installDir", L"\\\\tnnoserver\\share\\Tandrel SSH Server - Old"),
         116,
         {L"The selected installation directory, and the directory pointed to by '-renameExistingDir', must "
          L"reside on the same drive."}},
        {"renaming an installation to another site name",
         Option(L"renameExistingDir", OldDir) + L" " + Option(L"installDir", L"C:\\TnNew\\Tandrel SSH Server - Other"),
         116,
         {L"The provided '-renameExistingDir' parameter points to an existing",
          L"installation with a different site name. The existing installation must be",
          L"removed before the specified directory can be re-used."}},
        {"renaming onto an existing directory",
         Option(L"renameExistingDir", OldDir) + L" " + Option(L"installDir", LabDir),
         116,
         {L"Cannot rename an existing directory because the target directory already exists."}},
        {"renaming onto another installation's directory",
         Option(L"renameExistingDir", UnregisteredDir) + L" " + Option(L"installDir", GoneDir),
         116,
         {L"Unable to rename existing directory: the target directory already exists, and is occupied by another "
          L"SSH Server installation."}},
    };
    // The cases share the registry entries and run in order; each must be refused without
    // installing anything, or the next one would start from a different set of sites.
    for (const RejectedCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const testsupport::ProcessResult result = Run(c.arguments);
        ASSERT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, c.exitCode);
        const std::vector<std::wstring> lines = testsupport::AnsiLines(result.output);
        // Guards the slice below, which would run past the end of a shorter output. Being an
        // assertion, it also skips the remaining cases when it fails.
        ASSERT_GE(lines.size(), c.firstLines.size()) << testsupport::AnsiToWide(result.output);
        EXPECT_EQ(std::vector<std::wstring>(lines.begin(), lines.begin() + c.firstLines.size()), c.firstLines)
            << testsupport::AnsiToWide(result.output);
    }
}

// Makes the prefix report another Windows version to the programs started while it lives.
class ReportedWindowsVersion
{
public:
    // Wine takes the reported version from this per-user value when a program starts, so the
    // object has to exist before the installer is launched.
    explicit ReportedWindowsVersion(const wchar_t* version)
    {
        RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key_, nullptr);
        SetString(key_, L"Version", version);
    }
    ~ReportedWindowsVersion()
    {
        // Only the value goes, as the key may hold other Wine settings. A prefix with a Version
        // value of its own would lose it here, since the constructor overwrites it.
        RegDeleteValueW(key_, L"Version");
        RegCloseKey(key_);
    }

private:
    HKEY key_ = nullptr;
};

TEST_F(SiteSelection, WindowsNt4IsRejectedUnattended)
{
    // The named object lives until the end of the test. An unnamed temporary would be destroyed at
    // the end of this statement, before the installer runs.
    ReportedWindowsVersion nt4(L"nt40");
    const testsupport::ProcessResult result =
        Run(L"-acceptEULA " + Option(L"installDir", L"C:\\TnVersion\\Tandrel SSH Server - Version"));
    EXPECT_EQ(result.exitCode, 130u) << testsupport::AnsiToWide(result.output);
    const std::vector<std::wstring> lines = testsupport::AnsiLines(result.output);
    // The whole output is compared, so an added prompt or message fails the test. The empty last
    // element comes from the line break after "Aborting...".
    EXPECT_EQ(lines,
              (std::vector<std::wstring>{L"ERROR: Tandrel SSH Server requires Windows 2000, or higher",
                                         L"Note: use -force flag to override such failures", L"Aborting...", L""}));
    // Even the parent folder must be absent, which shows that the run stopped before it created
    // any directory.
    EXPECT_EQ(GetFileAttributesW(L"C:\\TnVersion"), INVALID_FILE_ATTRIBUTES);
}

// The counterpart of the test above: with -force the same sentence is printed as a warning and the
// installation goes on to its end, with exit code 1 | 16 = 17.
TEST_F(SiteSelection, ForceInstallsOnWindowsNt4WithTheWarningBit)
{
    ReportedWindowsVersion nt4(L"nt40");
    const testsupport::ProcessResult result =
        Run(L"-force -acceptEULA " + Option(L"installDir", L"C:\\TnForced\\Tandrel SSH Server - Forced"));
    // The version warning (1) and, as after every fresh installation, the restart recommendation (16).
    EXPECT_EQ(result.exitCode, 1u | 16u) << testsupport::AnsiToWide(result.output);
    const std::vector<std::wstring> lines = testsupport::AnsiLines(result.output);
    // Needed before the access to the first line below.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], L"Warning: Tandrel SSH Server requires Windows 2000, or higher");
    // Searched for anywhere, because the installation prints other lines around it, whereas the
    // version warning has to come first.
    EXPECT_NE(std::find(lines.begin(), lines.end(), L"Tandrel SSH Server 6.31 installation completed."), lines.end());
}

} // namespace
