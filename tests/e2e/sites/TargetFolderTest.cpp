// Target folders the installation cannot use: an unattended run refuses them before it changes anything,
// with the exit code the installation step that would meet them ends with (101, 102, 110), and the command
// line refuses the choices the installer window refuses, with the same text.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlwapi.h>

#include <string>
#include <vector>

#include "core/TargetFolderCheck.h"
#include "testsupport/MachineSnapshot.h"
#include "testsupport/ProcessRunner.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestEnv.h"
#include "tests/e2e/SiteChoiceCases.h"

namespace {

const wchar_t* const UninstallRoot = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

testsupport::ProcessResult RunInstaller(const std::wstring& arguments)
{
    return testsupport::RunCaptured(testsupport::QuoteArgument(testsupport::TestEnv::InstallerPath()) +
                                    L" -acceptEULA " + arguments);
}

std::wstring Option(const wchar_t* name, const std::wstring& value)
{
    return testsupport::QuoteArgument(L"-" + std::wstring(name) + L"=" + value);
}

testsupport::SnapshotAreas Areas(const std::wstring& folder)
{
    testsupport::SnapshotAreas areas = testsupport::SnapshotAreas::Default();
    areas.Add(testsupport::FileArea{folder});
    return areas;
}

// The uninstall entries of a case's installations, for the length of a scope.
class UninstallEntries
{
public:
    explicit UninstallEntries(const std::vector<site_choice_cases::Installed>& installed) : installed_(installed)
    {
        for (const site_choice_cases::Installed& site : installed_)
        {
            HKEY key = nullptr;
            const std::wstring path = std::wstring(UninstallRoot) + L"\\" + site.keyName;
            EXPECT_EQ(
                RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
                ERROR_SUCCESS);
            Set(key, L"Version", site.version);
            Set(key, L"InstallDir", site.folder);
            Set(key, L"UninstallString", L"\"" + std::wstring(site.folder) + L"\\uninst.exe\"");
            RegCloseKey(key);
        }
    }
    ~UninstallEntries()
    {
        for (const site_choice_cases::Installed& site : installed_)
            SHDeleteKeyW(HKEY_LOCAL_MACHINE, (std::wstring(UninstallRoot) + L"\\" + site.keyName).c_str());
    }
    UninstallEntries(const UninstallEntries&) = delete;
    UninstallEntries& operator=(const UninstallEntries&) = delete;

private:
    static void Set(HKEY key, const wchar_t* name, const std::wstring& value)
    {
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       DWORD((value.size() + 1) * sizeof(wchar_t)));
    }
    std::vector<site_choice_cases::Installed> installed_;
};

struct TargetCase
{
    const char* name;
    std::wstring folder;
    DWORD exitCode;
    std::wstring_view line; // the line of the refusal, after "ERROR: "
};

// The exit codes an unattended run gave for these folders when the installation steps met them (the folder,
// then the service): the same codes now, before anything is changed.
TEST(TargetFolder, UnattendedRunsKeepTheirExitCodesAndChangeNothing)
{
    const testsupport::TempDir dir;
    testsupport::WriteFileBytes(dir.Join(L"file"), "x");
    const TargetCase cases[] = {
        {"an existing file", dir.Join(L"file"), 101, TargetIsFileText},
        {"a file on the way", dir.Join(L"file\\Tandrel SSH Server"), 102, TargetPathHasFileText},
        {"a missing drive", L"Q:\\TnSites\\Tandrel SSH Server", 102, TargetNoDriveText},
        {"a missing server", L"\\\\tn-no-such-server\\share\\Tandrel SSH Server", 102, TargetNoShareText},
        {"a name Windows refuses", dir.Join(L"a*?\\Tandrel SSH Server"), 102, TargetBadNameText},
        {"300 characters", dir.Join(std::wstring(300, L'x') + L"\\Tandrel SSH Server"), 110, TargetTooLongStart},
    };
    for (const TargetCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const testsupport::MachineSnapshot before = testsupport::MachineSnapshot::Take(Areas(dir.Path()));
        const testsupport::ProcessResult result = RunInstaller(Option(L"installDir", c.folder));
        ASSERT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, c.exitCode);
        const std::wstring output = testsupport::AnsiToWide(result.output);
        EXPECT_NE(output.find(L"ERROR: " + std::wstring(c.line)), std::wstring::npos) << output;
        // Nothing installed, nothing begun: no site lock taken, no existing installation looked at.
        EXPECT_EQ(output.find(L"Creating directory"), std::wstring::npos) << output;
        EXPECT_EQ(before.Diff(testsupport::MachineSnapshot::Take(Areas(dir.Path()))), "");
    }
}

// The rows of the choice table marked for the unattended run: the command line refuses them with the text
// the window shows, in the command line's own words for its parameters.
TEST(TargetFolder, TheCommandLineRefusesWhatTheWindowRefuses)
{
    using namespace site_choice_cases;
    for (const Case& c : Cases())
    {
        if ((c.entrances & Unattended) == 0)
            continue;
        SCOPED_TRACE(c.name);
        const UninstallEntries entries(c.installed);
        const std::wstring arguments = c.typedName ? Option(L"site", c.typedName) : Option(L"installDir", c.location);
        const testsupport::ProcessResult result = RunInstaller(arguments);
        ASSERT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, c.exitCode);
        const std::vector<std::wstring> lines = testsupport::AnsiLines(result.output);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(RefusalTextFor(lines.front(), Entrance::Window).rfind(c.reasonStart, 0), 0u) << lines.front();
    }
}

} // namespace
