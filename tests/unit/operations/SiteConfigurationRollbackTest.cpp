// The Config folder and the site key a run creates after the configuration tool: removed on rollback only when
// this run created them; committed or -noRollback keeps them.
#include "OperationsFixture.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "winsys/DeleteOnReboot.h"
#include "InstallLib/SiteConfigurationRollback.h"
#include "testsupport/ConsoleCapture.h"
#include "testsupport/ImportSeam.h"
#include "testsupport/SeamFolderLink.h"
#include "testsupport/UnixLink.h"

namespace {

// Ends in a backslash so that a service name can be appended to it directly.
constexpr wchar_t ProductKey[] = L"SOFTWARE\\Tandrel\\";

// A site key of its own per test, removed at the end.
class SiteConfigurationTest : public OperationsTest
{
protected:
    // The base fixture goes first because it resets the shared installer state. The names built
    // after it are the test's own, and leftovers of an earlier run that never reached its TearDown
    // are deleted, since a site key already there would count as one this run did not create.
    void SetUp() override
    {
        OperationsTest::SetUp();
        // The running test's name makes the key unique. A parameterised test's name includes its
        // row, as in KeepsTheFolderAndTheKey/upgrade, and the slash is an ordinary character in a
        // registry key name.
        serviceName = L"TnTest-operations-" +
                      std::wstring(NarrowName(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        keyPath = ProductKey + serviceName;
        config = dir.Join(L"Config");
        // RegDeleteKeyW refuses a key that still has subkeys, so Cache has to go before the site
        // key. Results are ignored because the keys are normally absent here.
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, (keyPath + L"\\Cache").c_str());
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, keyPath.c_str());
    }
    void TearDown() override
    {
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, (keyPath + L"\\Cache").c_str());
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, keyPath.c_str());
        OperationsTest::TearDown();
    }
    // Widens char by char, which is enough for the ASCII identifiers that test names are made of.
    static std::wstring NarrowName(const char* name) { return std::wstring(name, name + strlen(name)); }

    // What the post-installation steps and the configuration tool write.
    void WriteSiteConfiguration()
    {
        // Results are not checked because the upgrade row calls this twice, and the second time
        // the folders and the key are already there.
        CreateDirectoryW(config.c_str(), nullptr);
        CreateDirectoryW((config + L"\\Keys").c_str(), nullptr);
        testsupport::WriteFileBytes(config + L"\\TnSshServer-Settings.wst", "settings");
        testsupport::WriteFileBytes(config + L"\\Keys\\TnSshServer-HostKeys.wst", "private key");
        HKEY key = nullptr;
        // Creating Cache also creates the missing site key above it, so this one call makes both
        // levels.
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, (keyPath + L"\\Cache").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr);
        RegCloseKey(key);
    }
    bool SiteKeyExists() const { return testsupport::MachineKeyExists(keyPath); }

    std::wstring serviceName, keyPath, config;
};

TEST_F(SiteConfigurationTest, RollbackRemovesTheFolderTreeAndTheKeyThisRunCreated)
{
    testsupport::ConsoleCapture console;
    {
        // The operation has to be constructed before the configuration is written: what is there
        // at construction counts as existing before the run and is kept, as the upgrade row of
        // KeepsTheFolderAndTheKey shows. Leaving the block without Commit is what triggers the
        // rollback.
        SiteConfigurationRollback operation(dir.Path(), serviceName);
        WriteSiteConfiguration();
    }
    EXPECT_FALSE(Exists(config));
    EXPECT_FALSE(SiteKeyExists());
    // The whole output is compared, so the folder must go before the key and nothing else may be
    // reported.
    EXPECT_EQ(console.Lines(), (Lines{L"Rollback: removing previously created directory tree '" + config + L"'",
                                      L"Rollback: removing previously created registry key 'HKLM\\" + keyPath + L"'"}));
}

// An upgrade's folder and key, and anything kept by commit or -noRollback, stay with their contents.
struct KeepCase
{
    // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores.
    const char* what;
    bool existedBefore;
    bool commit;
    bool noRollback;
};

class SiteConfigurationKept : public SiteConfigurationTest, public ::testing::WithParamInterface<KeepCase>
{};

TEST_P(SiteConfigurationKept, KeepsTheFolderAndTheKey)
{
    const KeepCase& c = GetParam();
    // Set before the operation exists, so the flag holds for its whole lifetime.
    InstallerState().noRollback = c.noRollback;
    // For the upgrade row the folder and the key are written ahead of the operation, and the write
    // inside the block then goes over them as an upgrade would.
    if (c.existedBefore)
        WriteSiteConfiguration();
    testsupport::ConsoleCapture console;
    {
        SiteConfigurationRollback operation(dir.Path(), serviceName);
        WriteSiteConfiguration();
        if (c.commit)
            operation.Commit();
    }
    // The deepest file and the subkey are checked, because a rollback that emptied the folder or
    // the key but left its top level would otherwise pass.
    EXPECT_EQ(ContentOf(config + L"\\Keys\\TnSshServer-HostKeys.wst"), "private key");
    EXPECT_TRUE(testsupport::MachineKeyExists(keyPath + L"\\Cache"));
    // A rollback that has nothing to do must also be silent.
    EXPECT_EQ(console.Lines(), Lines{});
}

// Each row sets exactly one flag, so each reason to keep the configuration is shown to be enough
// without the others.
INSTANTIATE_TEST_SUITE_P(Table, SiteConfigurationKept,
                         ::testing::Values(KeepCase{"upgrade", true, false, false},
                                           KeepCase{"committed", false, true, false},
                                           KeepCase{"noRollback", false, false, true}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(SiteConfigurationTest, WhatCannotBeRemovedNowIsDeletedAtRestart)
{
    testsupport::ConsoleCapture console;
    // Held in an optional so that reset() can run the rollback at a chosen moment, while the file
    // below is still open.
    std::optional<SiteConfigurationRollback> operation(std::in_place, dir.Path(), serviceName);
    WriteSiteConfiguration();
    const std::wstring locked = config + L"\\Keys\\TnSshServer-HostKeys.wst";
    // The handle shares reading but not deletion, so deleting the file fails with error 32, a
    // sharing violation, for as long as it is open.
    HANDLE handle = CreateFileW(locked.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    operation.reset();
    CloseHandle(handle);

    const std::vector<std::wstring> pending = testsupport::PendingFileRenameOperations();
    const auto scheduled = [&](const std::wstring& path) {
        return std::find(pending.begin(), pending.end(), L"\\??\\" + path) != pending.end();
    };
    // The locked file keeps Keys from being empty, and Keys in turn keeps Config, so all three
    // have to wait for the restart. The settings file is not held by anything and is gone at once.
    EXPECT_TRUE(scheduled(locked));
    EXPECT_TRUE(scheduled(config + L"\\Keys"));
    EXPECT_TRUE(scheduled(config));
    EXPECT_FALSE(Exists(config + L"\\TnSshServer-Settings.wst"));
    EXPECT_FALSE(SiteKeyExists());
    const Lines lines = console.Lines();
    // Asserted rather than expected because the lines are indexed below.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], L"Rollback: removing directory tree failed");
    // rfind with position 0 matches only at the start, so the system's message text after the
    // error number is left open.
    EXPECT_EQ(lines[2].rfind(L"DeleteFile() failed: Windows error 32", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3], L"Scheduling removing directory tree on reboot");
    // The pending list belongs to the machine and would outlast the test, so the three entries are
    // taken back.
    for (const std::wstring& path : {locked, config + L"\\Keys", config})
        Ravix::CancelDeleteOnReboot(path);
}

// A Config folder, or a folder in it, that became a link to another folder during the run: the link is not
// followed, the other folder stays as it was. Under Wine the link cannot be removed: it is named and left.
TEST_F(SiteConfigurationTest, RollbackNeverFollowsALink)
{
    struct LinkCase
    {
        const wchar_t* linked; // below the installation folder
    } const cases[] = {{L"Config"}, {L"Config\\Keys"}};
    const std::wstring outside = dir.Join(L"outside");
    CreateDirectoryW(outside.c_str(), nullptr);
    for (const LinkCase& row : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.linked)));
        // Written anew for each row, so that a file lost in the first round cannot affect the
        // second.
        for (const wchar_t* name : {L"TnSshServer-Settings.wst", L"documents.txt"})
            testsupport::WriteFileBytes(outside + L"\\" + name, "the administrator's");
        testsupport::ConsoleCapture console;
        const std::wstring linkPath = dir.Join(row.linked);
        {
            std::optional<SiteConfigurationRollback> operation(std::in_place, dir.Path(), serviceName);
            // For Config\Keys the parent must be a real folder before the link can be made in it.
            // For Config the name has to stay free, because the link itself takes it.
            if (linkPath != config)
                CreateDirectoryW(config.c_str(), nullptr);
            // The link appears only after the operation was constructed, so Config counts as
            // created by this run and the rollback does try to remove it. The reset happens while
            // the link is still in scope.
            const testsupport::ScopedUnixLink link(outside, linkPath);
            ASSERT_TRUE(link.Made());
            operation.reset();
        }
        for (const wchar_t* name : {L"TnSshServer-Settings.wst", L"documents.txt"})
            EXPECT_EQ(ContentOf(outside + L"\\" + name), "the administrator's") << name;
        const Lines lines = console.Lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            L"Not following link '" + linkPath + L"': it cannot be removed and is left in place"),
                  lines.end())
            << testing::PrintToString(lines);
        // A link left in place must not be scheduled for deletion at restart either.
        const std::vector<std::wstring> pending = testsupport::PendingFileRenameOperations();
        EXPECT_EQ(std::find(pending.begin(), pending.end(), L"\\??\\" + linkPath), pending.end());
        for (const std::wstring& path : pending)
            if (path.rfind(L"\\??\\" + config, 0) == 0)
                Ravix::CancelDeleteOnReboot(path.substr(4));
        // The next row has to start without a Config folder.
        testsupport::RemoveTree(config);
    }
}

// Where the system removes a link itself (Windows), the rollback removes it and nothing behind it.
TEST_F(SiteConfigurationTest, RollbackRemovesALinkItself)
{
    testsupport::ConsoleCapture console;
    std::optional<SiteConfigurationRollback> operation(std::in_place, dir.Path(), serviceName);
    WriteSiteConfiguration();
    bool linkRemoved = false;
    {
        const testsupport::SeamFolderLink link(config);
        operation.reset();
        // Asked while the link object still exists; the result is kept outside the block for the
        // check.
        linkRemoved = link.Removed();
    }
    EXPECT_TRUE(linkRemoved);
    // Both files can still be read with their contents, so the removal took the link and did not
    // descend into the folder.
    EXPECT_EQ(ContentOf(config + L"\\Keys\\TnSshServer-HostKeys.wst"), "private key");
    EXPECT_EQ(ContentOf(config + L"\\TnSshServer-Settings.wst"), "settings");
    EXPECT_EQ(console.Lines().at(0), L"Rollback: removing previously created directory tree '" + config + L"'");
    EXPECT_EQ(console.Text().find(L"Not following"), std::wstring::npos);
}

} // namespace
