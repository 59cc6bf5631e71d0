// Moving a site with -renameExistingDir, and upgrades that fail once the previous installation is gone: the
// site's settings and host keys survive every outcome, a move that cannot be made is refused before anything
// is removed, a run killed after the move is completed by the same command, and a rollback after the removal
// leaves no service behind and says what was removed.
#include <gtest/gtest.h>

#include <windows.h>

#include "testsupport/MachineRead.h"
#include "testsupport/TempDir.h"
#include "tests/e2e/faults/FaultMachine.h"

using namespace faults;

namespace {

const std::wstring MovedParent = L"C:\\TnMoved";
const std::wstring MovedDir = MovedParent + L"\\" + LabSite;
const std::wstring HostKeys = L"\\Config\\TnSshServer-HostKeys.wst";
const std::wstring Settings = L"\\Config\\TnSshServer-Settings.wst";
const std::wstring UninstallingLine = L"Uninstalling the existing " + LabSite + L" 6.31 installation";

std::wstring MoveArguments(const std::wstring& from, const std::wstring& to)
{
    return L"-acceptEULA \"-installDir=" + to + L"\" \"-renameExistingDir=" + from + L"\"";
}

// The Lab site installed where it is by default, with its configuration as the configuration tool wrote it.
struct InstalledLab
{
    std::string hostKeys;
    std::string settings;
};

InstalledLab InstallLab()
{
    const ProcessResult run = InstallSite(L"-site=Lab");
    EXPECT_EQ(run.exitCode, RestartRecommended) << Printable(run);
    InstalledLab lab{testsupport::ContentOf(LabDir() + HostKeys), testsupport::ContentOf(LabDir() + Settings)};
    EXPECT_FALSE(lab.hostKeys.empty());
    return lab;
}

std::wstring ImagePathOf(const std::wstring& serviceName)
{
    const ScopedService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    const ScopedService service(manager ? OpenServiceW(manager.get(), serviceName.c_str(), SERVICE_QUERY_CONFIG)
                                        : nullptr);
    if (!service)
        return {};
    std::vector<BYTE> buffer(8192);
    DWORD needed = 0;
    if (!QueryServiceConfigW(service.get(), reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data()),
                             static_cast<DWORD>(buffer.size()), &needed))
        return {};
    return reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data())->lpBinaryPathName;
}

// Nothing of the copy kept aside: no record, no folder in the temporary folder.
void ExpectNoConfigurationAside()
{
    EXPECT_FALSE(MachineKeyExists(L"SOFTWARE\\Tandrel\\ConfigurationAside"));
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    EXPECT_EQ(testsupport::NamesIn(temp, L"Tandrel-Config-*"), std::vector<std::wstring>{})
        << "left in the temporary folder";
}

// The site, installed in folder, with the configuration it had.
void ExpectLabInstalledIn(const std::wstring& folder, const InstalledLab& lab)
{
    EXPECT_EQ(UninstallValue(LabSite, L"InstallDir").value_or(L""), folder);
    EXPECT_TRUE(PathExists(folder + L"\\TnSshServer.exe"));
    EXPECT_EQ(testsupport::ContentOf(folder + HostKeys), lab.hostKeys) << "the host keys changed";
    EXPECT_EQ(testsupport::ContentOf(folder + Settings), lab.settings);
    const std::wstring image = ImagePathOf(ServiceNameOf(LabSite));
    EXPECT_EQ(_wcsnicmp(image.c_str(), (L"\"" + folder + L"\\").c_str(), folder.size() + 2), 0)
        << std::string(image.begin(), image.end());
    ExpectSharedStateFor({LabSite});
}

void RemoveLabAndMovedFolder()
{
    RemoveSite(LabSite);
    RemoveDirectoryW(MovedParent.c_str());
    ExpectNoConfigurationAside();
}

} // namespace

TEST(MoveFaults, AMoveKeepsTheHostKeysByteForByte)
{
    const InstalledLab lab = InstallLab();
    ASSERT_TRUE(CreateDirectoryW(MovedParent.c_str(), nullptr));

    const ProcessResult move = RunInstaller(MoveArguments(LabDir(), MovedDir));
    EXPECT_EQ(move.exitCode, RestartRecommended) << Printable(move);
    EXPECT_TRUE(HasLine(move, UninstallingLine)) << Printable(move);
    EXPECT_FALSE(PathExists(LabDir()));
    ExpectLabInstalledIn(MovedDir, lab);
    ExpectNoConfigurationAside();
    RemoveLabAndMovedFolder();
}

// Each move is refused before the previous uninstaller runs: the site stays as it was.
TEST(MoveFaults, AMoveThatCannotBeMadeIsRefusedBeforeAnythingIsRemoved)
{
    struct Case
    {
        const char* name;
        std::wstring target;
        DWORD exitCode;
        std::wstring errorStart;
    };
    const Case cases[] = {
        {"a target whose parent does not exist", L"C:\\TnNowhere\\deeper\\" + LabSite, 116u,
         L"ERROR: Unable to rename SSH Server installation directory: MoveFileEx() failed: Windows error 3"},
    };
    const InstalledLab lab = InstallLab();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ProcessResult run = RunInstaller(MoveArguments(LabDir(), c.target));
        EXPECT_EQ(run.exitCode, c.exitCode) << Printable(run);
        EXPECT_FALSE(HasLine(run, UninstallingLine)) << Printable(run);
        const std::vector<std::wstring> lines = Lines(run);
        bool reported = false;
        for (const std::wstring& line : lines)
            reported = reported || line.rfind(c.errorStart, 0) == 0;
        EXPECT_TRUE(reported) << Printable(run);
        EXPECT_FALSE(PathExists(c.target));
        ExpectLabInstalledIn(LabDir(), lab);
    }
    RemoveSite(LabSite);
}

// Killed once the previous uninstaller has removed the site (before the run's journal exists), and once the
// move is made (the moved folder's first journalled change): the same command completes the installation in
// the moved folder, with the host keys the site had; a folder neither record names is still refused.
TEST(MoveFaults, ARunKilledAfterTheRemovalOrTheMoveIsCompletedByTheSameCommand)
{
    const RunPoint points[] = {
        {"after the previous uninstaller", [] { return !UninstallEntryExists(LabSite); }},
        {"after the move",
         [] { return PathExists(MovedDir) && JournalHoldsConfirmed(LabSite, L" \"-workDir=" + MovedDir + L"\""); }},
    };
    for (const RunPoint& point : points)
    {
        SCOPED_TRACE(point.name);
        const InstalledLab lab = InstallLab();
        ASSERT_TRUE(CreateDirectoryW(MovedParent.c_str(), nullptr));
        {
            StartedInstaller installer(MoveArguments(LabDir(), MovedDir));
            ASSERT_TRUE(installer.WaitFor(point)) << "the run never got there";
            ASSERT_FALSE(installer.Ended()) << "the run ended before it could be killed";
            installer.Kill();
        }
        WaitForWorkingCopies();
        EXPECT_FALSE(PathExists(LabDir()));

        const ProcessResult mistyped = RunInstaller(MoveArguments(LabDir() + L"x", MovedDir));
        EXPECT_EQ(mistyped.exitCode, 210u) << Printable(mistyped);

        const ProcessResult again = RunInstaller(MoveArguments(LabDir(), MovedDir));
        EXPECT_EQ(again.exitCode, RestartRecommended) << Printable(again);
        EXPECT_TRUE(HasLine(again, CompletionLine())) << Printable(again);
        ExpectLabInstalledIn(MovedDir, lab);
        ExpectNoConfigurationAside();
        RemoveLabAndMovedFolder();
        if (HasFailure())
            break;
    }
}
