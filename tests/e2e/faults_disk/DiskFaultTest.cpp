// An installation onto a drive that runs full, or that cannot be written: the run ends with its failure's
// exit code and leaves the machine as it found it, the drive included. The drives are small tmpfs file
// systems (prefix-setup.sh); where the machine does not allow mounting them, the test is skipped.
#include <gtest/gtest.h>

#include <windows.h>

#include "testsupport/TempDir.h"
#include "tests/e2e/faults/FaultMachine.h"

using namespace faults;

namespace {

struct DiskCase
{
    const char* name;
    const wchar_t* root;
    DWORD exitCode;
    const wchar_t* errorStart; // the beginning of the run's ERROR: line
};

const DiskCase DiskCases[] = {
    {"a drive that runs full", L"T:\\", 109u, L"ERROR: Writing file failed: WriteFile() failed: Windows error 112"},
    {"a read-only drive", L"U:\\", 102u, L"ERROR: "},
};

ULONGLONG FreeBytes(const wchar_t* root)
{
    ULARGE_INTEGER free{};
    GetDiskFreeSpaceExW(root, &free, nullptr, nullptr);
    return free.QuadPart;
}

} // namespace

TEST(DiskFaults, AFullOrReadOnlyTargetDriveEndsTheRunAndLeavesNothing)
{
    // A site installed already: the product key exists, so that the failed run must leave everything as is.
    ASSERT_EQ(InstallSite(L"-defaultSite").exitCode, RestartRecommended);
    for (const DiskCase& c : DiskCases)
    {
        SCOPED_TRACE(c.name);
        if (GetDriveTypeW(c.root) == DRIVE_NO_ROOT_DIR)
        {
            std::printf("SKIPPED: %s: no such drive here (prefix-setup.sh could not mount it)\n", c.name);
            continue;
        }
        testsupport::SnapshotAreas areas = testsupport::SnapshotAreas::Default();
        areas.Add(testsupport::FileArea{c.root, true, false});
        const testsupport::MachineSnapshot before = testsupport::MachineSnapshot::Take(areas);
        const ULONGLONG freeBefore = FreeBytes(c.root);

        const ProcessResult run =
            InstallSite(L"\"-installDir=" + std::wstring(c.root) + L"Tandrel SSH Server - Disk\"");
        EXPECT_EQ(run.exitCode, c.exitCode) << Printable(run);
        bool reported = false;
        for (const std::wstring& line : Lines(run))
            reported = reported || line.rfind(c.errorStart, 0) == 0;
        EXPECT_TRUE(reported) << Printable(run);

        EXPECT_EQ(before.Diff(testsupport::MachineSnapshot::Take(areas)), "");
        EXPECT_EQ(FreeBytes(c.root), freeBefore);
        ExpectSharedStateFor({DefaultSite});
    }
}

// An upgrade of a site on a drive too small for the new files, once the previous installation's files are
// counted as freed: refused with 109 before the previous uninstaller runs, so the site stays registered.
TEST(DiskFaults, AnUpgradeThatCannotFitIsRefusedBeforeThePreviousInstallationIsRemoved)
{
    const wchar_t* const root = L"T:\\";
    if (GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR)
        GTEST_SKIP() << "no drive T: here (prefix-setup.sh could not mount it)";
    if (!UninstallEntryExists(DefaultSite))
    {
        ASSERT_EQ(InstallSite(L"-defaultSite").exitCode, RestartRecommended);
    }
    // An installation of an older version on the drive: a small file, its own entry.
    const std::wstring site = L"Tandrel SSH Server - Disk";
    const std::wstring folder = std::wstring(root) + site;
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring file = folder + L"\\TssCtrl.exe";
    testsupport::WriteFileBytes(file, std::string(64 * 1024, 'x'));
    const std::wstring entry = UninstallKeyPath(site);
    HKEY raw = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, entry.c_str(), 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_32KEY,
                              nullptr, &raw, nullptr),
              ERROR_SUCCESS);
    const auto set = [raw](const wchar_t* name, const std::wstring& value) {
        RegSetValueExW(raw, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    };
    set(L"Version", L"6.30");
    set(L"InstallDir", folder);
    set(L"UninstallString", L"\"" + folder + L"\\uninst.exe\"");
    set(L"UninstallParam", L" \"-delFile=" + file + L"\" \"-delRegKey=HKEY_LOCAL_MACHINE\\" + entry + L"\"");
    RegCloseKey(raw);

    testsupport::SnapshotAreas areas = testsupport::SnapshotAreas::Default();
    areas.Add(testsupport::FileArea{root, true, false});
    const testsupport::MachineSnapshot before = testsupport::MachineSnapshot::Take(areas);
    const ProcessResult run = InstallSite(L"\"-installDir=" + folder + L"\"");
    EXPECT_EQ(run.exitCode, 109u) << Printable(run);
    bool reported = false;
    for (const std::wstring& line : Lines(run))
        reported = reported || line.rfind(L"ERROR: Not enough free space on 'T:\\': the installation needs ", 0) == 0;
    EXPECT_TRUE(reported) << Printable(run);
    EXPECT_FALSE(HasLine(run, L"Uninstalling the existing " + site + L" 6.30 installation")) << Printable(run);
    EXPECT_EQ(before.Diff(testsupport::MachineSnapshot::Take(areas)), "");
    EXPECT_TRUE(UninstallEntryExists(site));

    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, entry.c_str(), KEY_WOW64_32KEY, 0);
    DeleteFileW(file.c_str());
    RemoveDirectoryW(folder.c_str());
}
