// Reinstalling an installed site with the same version: the site's own uninstaller runs with -reinstall and
// -skipUnregSvc, and the site comes back as it was, its configuration and key kept, its service running.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>

#include "winsys/FolderEntries.h"
#include "testsupport/MachineRead.h"
#include "UpgradeSupport.h"

using testsupport::MachineKeyExists;
using testsupport::MachineString;
using testsupport::ServiceState;

namespace {

const std::wstring Site = L"Tandrel SSH Server - Re";
// Both constants belong to the site id Re that the test passes as -site=Re, so the three have to
// change together.
const std::wstring SiteKey = L"SOFTWARE\\Tandrel\\TnSshServer-Re";

// Collects the tree as paths relative to the starting directory, calling itself for each folder
// with the path so far as prefix. Folders are entered with a trailing backslash, so an empty
// folder counts too and cannot be confused with a file of the same name. A Config folder holding
// kept.txt gives "Config\" and "Config\kept.txt".
std::set<std::wstring> FilesBelow(const std::wstring& dir, const std::wstring& relative = L"")
{
    std::set<std::wstring> files;
    Ravix::FolderEntries entries(dir);
    for (Ravix::FolderEntry entry; entries.Next(entry);)
    {
        if (!entry.IsFolder())
        {
            files.insert(relative + entry.name);
            continue;
        }
        files.insert(relative + entry.name + L"\\");
        for (const std::wstring& f : FilesBelow(entry.path, relative + entry.name + L"\\"))
            files.insert(f);
    }
    return files;
}

// The result of the read is not looked at: a value that is missing or not a DWORD leaves the
// initial 0, so absent and zero look the same to the caller.
DWORD RefCount()
{
    DWORD value = 0, size = sizeof value;
    RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tandrel\\TnLsa", L"RefCount", RRF_RT_REG_DWORD, nullptr, &value,
                 &size);
    return value;
}

// Looks for both ways a key can carry the site id, " - Re" as in the current names and "-Re" as in
// the former ones, so that a leftover under either name shows up. If the root key cannot be opened
// the list is empty.
std::vector<std::wstring> EntriesOfTheSite()
{
    std::vector<std::wstring> names;
    HKEY root = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall", 0, KEY_READ,
                      &root) != 0)
        return names;
    wchar_t name[256];
    for (DWORD i = 0;; ++i)
    {
        // The call overwrites the length with that of the name it found, so it is set again for
        // each key; otherwise a short name would leave too little room for the next one. A
        // registry key name has at most 255 characters, which fits with its terminator.
        DWORD length = 256;
        if (RegEnumKeyExW(root, i, name, &length, nullptr, nullptr, nullptr, nullptr) != 0)
            break;
        if (std::wstring(name).find(L" - Re") != std::wstring::npos ||
            std::wstring(name).find(L"-Re") != std::wstring::npos)
            names.emplace_back(name);
    }
    RegCloseKey(root);
    return names;
}

TEST(Reinstall, TheSameVersionReplacesTheSiteInPlace)
{
    // Only this first run passes -startService. The service running after the second run therefore
    // comes from the installer restarting what it had stopped.
    const InstallerRun fresh = RunInstaller(L"-site=Re -acceptEULA -startService");
    // A successful run need not end with 0, as a restart recommendation has its own code; the
    // failures these tests expect are all above 100.
    ASSERT_LT(fresh.exitCode, 100u) << fresh.Text();
    const std::wstring installDir =
        MachineString(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + Site, L"InstallDir");
    ASSERT_FALSE(installDir.empty());
    ASSERT_EQ(ServiceState(L"TnSshServer-Re"), DWORD(SERVICE_RUNNING));
    CreateDirectories(installDir + L"\\Config");
    // A file the installer knows nothing about, put into the configuration folder before the
    // listing is taken, so that losing it would also show in the comparison of the file sets.
    HANDLE keep =
        CreateFileW((installDir + L"\\Config\\kept.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(keep, INVALID_HANDLE_VALUE);
    CloseHandle(keep);
    const std::set<std::wstring> filesBefore = FilesBelow(installDir);
    const std::wstring hostKeysFile = installDir + L"\\Config\\TnSshServer-HostKeys.wst";
    // The content is kept because a newly generated key file would have the same name and pass the
    // comparison of file names.
    const std::string hostKeysBefore = testsupport::ContentOf(hostKeysFile);
    ASSERT_FALSE(hostKeysBefore.empty());
    // The reinstallation removes and adds the site once each, so the shared count has to end where
    // it began.
    const DWORD refCountBefore = RefCount();
    ASSERT_TRUE(MachineKeyExists(SiteKey));

    const InstallerRun again = RunInstaller(L"-site=Re -acceptEULA");
    EXPECT_EQ(again.exitCode, fresh.exitCode) << again.Text();
    const Lines lines = again.From(L"Uninstalling the existing ");
    ASSERT_GE(lines.size(), 2u) << again.Text();
    EXPECT_EQ(lines[0], L"Uninstalling the existing " + Site + L" 6.31 installation");
    EXPECT_NE(again.Text().find(L"Restarting " + Site + L" service.\n"), std::wstring::npos) << again.Text();
    EXPECT_EQ(ServiceState(L"TnSshServer-Re"), DWORD(SERVICE_RUNNING));

    EXPECT_NE(GetFileAttributesW((installDir + L"\\Config\\kept.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(testsupport::ContentOf(hostKeysFile), hostKeysBefore);
    EXPECT_TRUE(MachineKeyExists(SiteKey));
    EXPECT_EQ(FilesBelow(installDir), filesBefore);
    // Comparing the whole list catches a second entry as well as a missing one.
    EXPECT_EQ(EntriesOfTheSite(), std::vector<std::wstring>{Site});
    EXPECT_EQ(RefCount(), refCountBefore);
}

// Turns a current entry into one under another key name: the tree is copied, the copy's reference
// to its own key and its version are rewritten, and the source entry is deleted last. It returns
// void because the fatal gtest assertions need that.
void CopyEntryAsFormerNamed(const std::wstring& from, const std::wstring& to, const std::wstring& version)
{
    const std::wstring root = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
    HKEY target = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (root + to).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &target,
                              nullptr),
              0);
    HKEY source = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, (root + from).c_str(), 0, KEY_READ, &source), 0);
    ASSERT_EQ(RegCopyTreeW(source, nullptr, target), 0);
    RegCloseKey(source);
    std::wstring param = MachineString(root + to, L"UninstallParam");
    // The closing quote is part of the search, so the key name matches only as a whole. For the
    // Lab site, Uninstall\Tandrel SSH Server - Lab" becomes Uninstall\Halvern-Lab".
    const std::wstring own = L"Uninstall\\" + from + L"\"";
    const size_t at = param.find(own);
    ASSERT_NE(at, std::wstring::npos) << std::string(param.begin(), param.end());
    param.replace(at, own.size(), L"Uninstall\\" + to + L"\"");
    RegSetValueExW(target, L"UninstallParam", 0, REG_SZ, reinterpret_cast<const BYTE*>(param.c_str()),
                   DWORD((param.size() + 1) * sizeof(wchar_t)));
    // The size is in bytes and includes the terminator: "5.30" takes (4 + 1) * 2 = 10.
    RegSetValueExW(target, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version.c_str()),
                   DWORD((version.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(target);
    DeleteEntry(from);
}

// An installation registered under the former naming, older than this installer, is removed by the
// package's uninstaller through its own key name, and the site is registered again under the current name.
TEST(Reinstall, AFormerNamedInstallationIsReplacedUnderTheCurrentName)
{
    const std::wstring site = L"Tandrel SSH Server - Lab";
    const InstallerRun fresh = RunInstaller(L"-site=Lab -acceptEULA");
    ASSERT_LT(fresh.exitCode, 100u) << fresh.Text();
    CopyEntryAsFormerNamed(site, L"Halvern-Lab", L"5.30");
    // A failed ASSERT in the helper ends only the helper, not this test. Since the helper deletes
    // the source entry last, this check also stops the test if it did not get that far.
    ASSERT_FALSE(EntryExists(site));

    const InstallerRun again = RunInstaller(L"-site=Lab -acceptEULA");
    EXPECT_EQ(again.exitCode, fresh.exitCode) << again.Text();
    const Lines lines = again.From(L"Uninstalling the existing ");
    ASSERT_FALSE(lines.empty()) << again.Text();
    EXPECT_EQ(lines[0], L"Uninstalling the existing Halvern-Lab 5.30 installation");
    EXPECT_FALSE(EntryExists(L"Halvern-Lab"));
    EXPECT_TRUE(EntryExists(site));
    // The copy said 5.30, so 6.31 shows that the entry was written anew by this run.
    EXPECT_EQ(MachineString(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + site, L"Version"), L"6.31");
}

} // namespace
