/*
 * Checks how installation records are read from the Uninstall key, without touching the machine's
 * own entries. A fixture redirects that key to a scratch key under HKCU and fills it from a table;
 * LoadExistingInstallations then opens the HKLM path as usual and reads the scratch entries. The
 * results are compared with a second table, keyed by the name of the uninstall key. Since loading
 * also depends on renameExistingDir in the installer state, the tests that check targets set it
 * first.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "core/ExistingInstallation.h"
#include "tests/unit/sites/InstallerStateScope.h"
#include "tests/unit/sites/RegistryRedirect.h"

namespace {

// Each test appends a name of its own, so one test's entries never show up in another's key.
const std::wstring ScratchRoot = L"Software\\TnTest\\sites\\";

struct Entry
{
    const wchar_t* keyName;
    std::map<std::wstring, std::wstring> values;
};

// Serves HKLM\...\Uninstall from a scratch key holding the given entries.
class UninstallEntries
{
public:
    // The redirect has to be built before any entry is written, because its constructor deletes
    // the scratch tree.
    UninstallEntries(const std::wstring& testName, const std::vector<Entry>& entries)
        : redirect_(std::wstring(UninstallRootPath), ScratchRoot + testName)
    {
        for (const Entry& entry : entries)
        {
            HKEY key = nullptr;
            std::wstring path = redirect_.ScratchKey() + L"\\" + entry.keyName;
            // This call passes through the hook as well, but its root is HKCU, so it is not
            // redirected and lands directly in the scratch key.
            EXPECT_EQ(
                RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
                ERROR_SUCCESS);
            // The size is in bytes and counts the terminating null: "6.30" takes (4 + 1) * 2 = 10
            // bytes.
            for (const auto& [name, data] : entry.values)
                RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                               DWORD((data.size() + 1) * sizeof(wchar_t)));
            RegCloseKey(key);
        }
    }

    // The subkey names in the order the registry enumerates them.
    std::vector<std::wstring> EnumerationOrder() const
    {
        // The registry decides the order of subkeys, so the expected order is read back from it
        // and not taken from the table.
        std::vector<std::wstring> names;
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, redirect_.ScratchKey().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return names;
        // Key names are limited to 255 characters, so 300 leaves room for the longest name and its
        // null.
        wchar_t name[300];
        for (DWORD i = 0;; ++i)
        {
            // Must be reset in each round: RegEnumKeyExW overwrites it with the length of the name
            // it returned, which would be too small a buffer size for a longer name next.
            DWORD length = 300;
            // The end of the list is reported as an error code too, so the loop needs no separate
            // count.
            if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            names.push_back(name);
        }
        RegCloseKey(key);
        return names;
    }

private:
    RegistryRedirect redirect_;
};

// Six of these eleven entries are kept. Other App has a foreign name, NoVersion lacks a version,
// and Unquoted, Bare and Empty have no InstallDir and an UninstallString that yields no folder.
// The lower-case halvern shows that names match regardless of case.
const std::vector<Entry> MixedEntries = {
    {L"Tandrel SSH Server",
     {{L"Version", L"6.30"},
      {L"InstallDir", L"C:\\Program Files\\Tandrel SSH Server"},
      {L"VersionInfo", L"6.30 build 7"}}},
    {L"halvern", {{L"Version", L"5.1"}, {L"InstallDir", L"C:\\Halvern"}}},
    {L"Tandrel SSH Server - Lab", {{L"Version", L"6.31"}, {L"InstallDir", L"D:\\Old\\Tandrel SSH Server - Lab"}}},
    {L"Halvern-Old", {{L"Version", L"5.2"}, {L"InstallDir", L"C:\\Old\\Halvern-Old"}}},
    {L"Other App", {{L"Version", L"1.0"}, {L"InstallDir", L"C:\\Other"}}},
    {L"Tandrel SSH Server - NoVersion", {{L"InstallDir", L"C:\\NoVersion"}, {L"VersionInfo", L"x"}}},
    {L"Tandrel SSH Server - Unquoted", {{L"Version", L"6.0"}, {L"UninstallString", L"C:\\Unq\\uninst.exe -unat"}}},
    {L"Tandrel SSH Server - Quoted",
     {{L"Version", L"6.0"}, {L"UninstallString", L"\"C:\\Sites\\Quoted dir\\uninst.exe\" -unat \"x\""}}},
    {L"Tandrel SSH Server - Open", {{L"Version", L"6.0"}, {L"UninstallString", L"\"C:\\Sites\\Open\\uninst.exe"}}},
    {L"Tandrel SSH Server - Bare", {{L"Version", L"6.0"}, {L"UninstallString", L"\"uninst.exe\""}}},
    {L"Tandrel SSH Server - Empty", {{L"Version", L"6.0"}, {L"UninstallString", L""}}},
};

struct Expected
{
    std::wstring counterpart;
    std::wstring installDir;
    std::wstring version;
    std::wstring versionInfo;
};

// Quoted and Open have no InstallDir, so their folder comes from UninstallString: the quoted path
// without its last part, even when the closing quote is missing. The counterpart is the same site
// under the other naming, so "Tandrel SSH Server - Lab" pairs with "Halvern-Lab".
const std::map<std::wstring, Expected> ExpectedRecords = {
    {L"Tandrel SSH Server", {L"Halvern", L"C:\\Program Files\\Tandrel SSH Server", L"6.30", L"6.30 build 7"}},
    {L"halvern", {L"Tandrel SSH Server", L"C:\\Halvern", L"5.1", L""}},
    {L"Tandrel SSH Server - Lab", {L"Halvern-Lab", L"D:\\Old\\Tandrel SSH Server - Lab", L"6.31", L""}},
    {L"Halvern-Old", {L"Tandrel SSH Server - Old", L"C:\\Old\\Halvern-Old", L"5.2", L""}},
    {L"Tandrel SSH Server - Quoted", {L"Halvern-Quoted", L"C:\\Sites\\Quoted dir", L"6.0", L""}},
    {L"Tandrel SSH Server - Open", {L"Halvern-Open", L"C:\\Sites\\Open", L"6.0", L""}},
};

TEST(LoadExistingInstallations, KeepsTheReadableEntriesOfBothNamingsInEnumerationOrder)
{
    InstallerStateScope state;
    // With no directory to rename, targetDir equals installDir, as checked below.
    state->renameExistingDir.clear();
    UninstallEntries entries(L"Mixed", MixedEntries);

    const ExistingInstallations installations = LoadExistingInstallations();

    // A wrong number ends the test here, before the order and the fields are compared.
    ASSERT_EQ(installations.size(), ExpectedRecords.size());
    std::vector<std::wstring> expectedOrder;
    for (const std::wstring& name : entries.EnumerationOrder())
        if (ExpectedRecords.count(name))
            expectedOrder.push_back(name);
    std::vector<std::wstring> loadedOrder;
    for (const ExistingInstallation& installation : installations)
        loadedOrder.push_back(installation.uninstallKeyName);
    EXPECT_EQ(loadedOrder, expectedOrder);

    for (const ExistingInstallation& installation : installations)
    {
        auto expected = ExpectedRecords.find(installation.uninstallKeyName);
        // Stops before expected is dereferenced when a record has no row in the table.
        ASSERT_NE(expected, ExpectedRecords.end()) << installation.uninstallKeyName;
        EXPECT_EQ(installation.counterpartName, expected->second.counterpart) << installation.uninstallKeyName;
        EXPECT_EQ(installation.installDir, expected->second.installDir) << installation.uninstallKeyName;
        EXPECT_EQ(installation.targetDir, expected->second.installDir) << installation.uninstallKeyName;
        EXPECT_EQ(installation.version, expected->second.version) << installation.uninstallKeyName;
        EXPECT_EQ(installation.versionInfo, expected->second.versionInfo) << installation.uninstallKeyName;
    }
}

TEST(LoadExistingInstallations, TargetsTheDefaultDirectoryWhenRenaming)
{
    InstallerStateScope state;
    // The text matches none of the entries; being non-empty is enough to switch the target rule
    // for all of them.
    state->renameExistingDir = L"C:\\anything";
    UninstallEntries entries(L"Rename", MixedEntries);

    // Looking up a key that was not loaded gives empty text here, so a missing record fails the
    // comparisons below.
    std::map<std::wstring, std::wstring> targets;
    for (const ExistingInstallation& installation : LoadExistingInstallations())
        targets[installation.uninstallKeyName] = installation.targetDir;

    // Same drive as the default directory: the default directory under the current naming.
    EXPECT_EQ(targets[L"Halvern-Old"], L"C:\\Program Files\\Tandrel SSH Server - Old");
    // The unnamed site gets the default directory without a suffix, whereas Halvern-Old above
    // carries its site name over as " - Old".
    EXPECT_EQ(targets[L"halvern"], L"C:\\Program Files\\Tandrel SSH Server");
    // Another drive: renamed in place.
    EXPECT_EQ(targets[L"Tandrel SSH Server - Lab"], L"D:\\Old\\Tandrel SSH Server - Lab");
}

TEST(LoadExistingInstallations, AnUnreadableListIsEmpty)
{
    // The redirect clears its scratch key and nothing fills it, so the Uninstall key does not
    // exist for the code under test.
    RegistryRedirect missing(std::wstring(UninstallRootPath), ScratchRoot + L"Missing");
    EXPECT_TRUE(LoadExistingInstallations().empty());
}

TEST(ReadUninstallValue, GivesTheValueOrEmptyText)
{
    UninstallEntries entries(L"Values", MixedEntries);
    // The text comes back unchanged, with its quotes and arguments; cutting out the folder is done
    // elsewhere.
    EXPECT_EQ(ReadUninstallValue(L"Tandrel SSH Server - Quoted", L"UninstallString"),
              L"\"C:\\Sites\\Quoted dir\\uninst.exe\" -unat \"x\"");
    EXPECT_EQ(ReadUninstallValue(L"Tandrel SSH Server - Quoted", L"UninstallParam"), L"");
    // A missing key gives the same empty text as a missing value, so callers cannot tell the two
    // apart.
    EXPECT_EQ(ReadUninstallValue(L"No Such Site", L"Version"), L"");
}

TEST(UninstallKeyPath, JoinsTheKeyNameWithOneBackslash)
{
    // The result carries no root key name, as it is meant to be opened relative to a root such as
    // HKLM.
    EXPECT_EQ(UninstallKeyPath(L"Tandrel SSH Server - Lab"),
              L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tandrel SSH Server - Lab");
}

} // namespace
