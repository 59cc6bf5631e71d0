// A site installed (its service running) and then removed through its uninstall entry, as an administrator
// would: the machine is as it was before the installation, apart from what is meant to outlive every site.
#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>
#include <tlhelp32.h>

#include <sstream>

#include "testsupport/MachineRead.h"
#include "testsupport/MachineSnapshot.h"
#include "testsupport/Restart.h"
#include "tests/e2e/sitelife/SiteMachine.h"

using namespace sitelife;

namespace {

// What outlives the last site: the product key (created before any installation operation) and the
// shared package's count key with "RefCount" at 0 (the count is never deleted).
const std::vector<std::wstring> MeantToStay = {
    L"+ HKLM*\\SOFTWARE\\Tandrel = key *",
    L"+ HKLM*\\SOFTWARE\\Tandrel\\TnLsa = key *",
    L"+ HKLM*\\SOFTWARE\\Tandrel\\TnLsa : RefCount = REG_DWORD 0 (0x00000000)",
};

// Until the next restart also the deletion of the uninstaller's copy in its folder of the temporary folder,
// which cannot delete itself while it runs, and of that folder after it.
const std::wstring CopyDeletionAtRestart =
    L"+ HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager : PendingFileRenameOperations = REG_MULTI_SZ "
    L"[\"\\\\??\\\\*\\\\Temp\\\\Tandrel-uninst-*\\\\Tandrel-uninst.exe\", \"\", "
    L"\"\\\\??\\\\*\\\\Temp\\\\Tandrel-uninst-*\", \"\"] (* bytes)";

std::vector<std::wstring> Plus(std::vector<std::wstring> patterns, const std::wstring& pattern)
{
    patterns.push_back(pattern);
    return patterns;
}

std::wstring Wide(const std::string& utf8)
{
    std::wstring text(utf8.size(), L'\0');
    text.resize(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(),
                                    static_cast<int>(text.size())));
    return text;
}

// Diff lines that no pattern covers, and patterns that no line matched.
std::string UnexpectedChanges(const std::string& diff, const std::vector<std::wstring>& patterns)
{
    std::vector<bool> matched(patterns.size(), false);
    std::string unexpected;
    std::istringstream lines(diff);
    for (std::string line; std::getline(lines, line);)
    {
        bool covered = false;
        for (size_t i = 0; i < patterns.size(); ++i)
            if (testsupport::WildcardMatch(patterns[i], Wide(line)))
                covered = matched[i] = true;
        if (!covered)
            unexpected += "unexpected: " + line + "\n";
    }
    for (size_t i = 0; i < patterns.size(); ++i)
        if (!matched[i])
            unexpected += "missing: " + std::string(patterns[i].begin(), patterns[i].end()) + "\n";
    return unexpected;
}

// The uninstaller finishes in a copy of itself in the temporary folder; waits until no such copy runs.
bool WaitForUninstallerCopies(DWORD timeoutMs)
{
    for (DWORD waited = 0;; waited += 200)
    {
        bool running = false;
        testsupport::ScopedHandle processes(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
        PROCESSENTRY32W entry = {};
        entry.dwSize = sizeof(entry);
        for (BOOL more = Process32FirstW(processes.get(), &entry); more; more = Process32NextW(processes.get(), &entry))
            running = running || _wcsicmp(entry.szExeFile, L"Tandrel-uninst.exe") == 0;
        if (!running)
            return true;
        if (waited >= timeoutMs)
            return false;
        Sleep(200);
    }
}

} // namespace

TEST(SiteRemoval, UninstallEntryLeavesTheMachineAsBeforeTheInstallation)
{
    const testsupport::MachineSnapshot before =
        testsupport::MachineSnapshot::Take(testsupport::SnapshotAreas::Default());

    // With its service running, which the removal must stop before it can take the server's files away.
    const ProcessResult install = InstallSite(L"-defaultSite -startService");
    ASSERT_EQ(install.exitCode, RestartRecommended) << Printable(install);
    ASSERT_TRUE(HasLine(install, CompletionLine())) << Printable(install);
    ASSERT_EQ(ServiceState(ServiceNameOf(DefaultSite)), static_cast<DWORD>(SERVICE_RUNNING));
    const std::wstring installDir = UninstallValue(DefaultSite, L"InstallDir").value_or(L"");
    ASSERT_FALSE(installDir.empty());
    ASSERT_TRUE(PathExists(InstalledTnLsaPath()));

    const UninstallRun removal = RunUninstallEntry(DefaultSite);
    ASSERT_FALSE(removal.process.timedOut) << Printable(removal.process);
    if (removal.exitCode & ResultFollows)
    {
        EXPECT_TRUE(removal.resultArrived) << Printable(removal.process);
    }
    EXPECT_EQ(removal.result, 0u) << Printable(removal.process);
    EXPECT_TRUE(WaitForUninstallerCopies(60000));

    EXPECT_FALSE(UninstallEntryExists(DefaultSite));
    EXPECT_FALSE(PathExists(installDir));
    EXPECT_EQ(ServiceState(ServiceNameOf(DefaultSite)), 0u);
    EXPECT_FALSE(PathExists(InstalledTnLsaPath()));
    EXPECT_EQ(TnLsaListings(), 0u);
    EXPECT_EQ(RefCount(), std::optional<DWORD>(0));
    // The log folder stays, with the installation's and the removal's logs, as the product key does.
    wchar_t common[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, common);
    const std::wstring logs = std::wstring(common) + L"\\Tandrel\\Logs";
    EXPECT_FALSE(testsupport::NamesIn(logs, L"Tandrel SSH Server uninstaller *.log").empty())
        << "no log of the removal in the log folder";

    const testsupport::MachineSnapshot after =
        testsupport::MachineSnapshot::Take(testsupport::SnapshotAreas::Default());
    const std::string diff = before.Diff(after);
    EXPECT_EQ(UnexpectedChanges(diff, Plus(MeantToStay, CopyDeletionAtRestart)), "") << "whole difference:\n" << diff;

    testsupport::SimulateRestart(false);
    const testsupport::MachineSnapshot restarted =
        testsupport::MachineSnapshot::Take(testsupport::SnapshotAreas::Default());
    const std::string lasting = before.Diff(restarted);
    EXPECT_EQ(UnexpectedChanges(lasting, MeantToStay), "") << "whole difference after a restart:\n" << lasting;
}
