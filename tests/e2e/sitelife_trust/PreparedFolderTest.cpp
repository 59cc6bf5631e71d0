// Folders a standard user prepared before an administrator's installation or uninstallation, run for real:
// a planted key file he keeps a hard link to, and the site's TermInfo and Config folders made links to his
// own folders.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>

#include "testsupport/MachineRead.h"
#include "testsupport/TempDir.h"
#include "testsupport/UnixLink.h"
#include "tests/e2e/sitelife/SiteMachine.h"

using namespace sitelife;

namespace {

constexpr DWORD ItemNotRemoved = 0x100000;

TEST(PreparedFolder, APlantedKeyFileLeavesTheUsersLinkWithHisOwnBytes)
{
    const std::wstring installDir = L"C:\\Apps\\Tandrel SSH Server - Planted";
    const std::wstring keys = installDir + L"\\Config\\TnSshServer-HostKeys.wst";
    const std::wstring stolen = L"C:\\users\\Public\\stolen-keys.wst";
    CreateDirectoryW(L"C:\\Apps", nullptr);
    CreateDirectoryW(installDir.c_str(), nullptr);
    CreateDirectoryW((installDir + L"\\Config").c_str(), nullptr);
    testsupport::WriteFileBytes(keys, "planted by a user");
    ASSERT_TRUE(CreateHardLinkW(stolen.c_str(), keys.c_str(), nullptr));

    const ProcessResult run = RunInstaller(L"-acceptEULA " + testsupport::QuoteArgument(L"-installDir=" + installDir));
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, RestartRecommended) << Printable(run);
    EXPECT_TRUE(HasLine(run, CompletionLine())) << Printable(run);

    EXPECT_EQ(testsupport::ContentOf(stolen), "planted by a user");
    const std::string installed = testsupport::ContentOf(keys);
    EXPECT_NE(installed, "planted by a user");
    EXPECT_GT(installed.size(), 100u);
    // The new file is not another name of the planted one.
    const auto keysIdentity = IdentityOf(keys);
    const auto stolenIdentity = IdentityOf(stolen);
    ASSERT_TRUE(keysIdentity && stolenIdentity);
    EXPECT_FALSE(keysIdentity->indexHigh == stolenIdentity->indexHigh &&
                 keysIdentity->indexLow == stolenIdentity->indexLow);
}

TEST(PreparedFolder, TermInfoAndConfigAsLinksLoseNothingOutsideAtTheUninstallation)
{
    const std::wstring site = L"Tandrel SSH Server - Linked";
    const std::wstring installDir = L"C:\\Apps\\Tandrel SSH Server - Linked";
    CreateDirectoryW(L"C:\\Apps", nullptr);
    const ProcessResult install =
        RunInstaller(L"-acceptEULA " + testsupport::QuoteArgument(L"-installDir=" + installDir));
    ASSERT_EQ(install.exitCode, RestartRecommended) << Printable(install);

    // The user's folders hold exactly the names the uninstaller deletes there.
    std::map<std::wstring, std::map<std::wstring, std::string>> before;
    for (const wchar_t* name : {L"TermInfo", L"Config"})
    {
        const std::wstring inside = installDir + L"\\" + name;
        const std::wstring outside = std::wstring(L"C:\\users\\Public\\") + name;
        ASSERT_TRUE(MoveFileW(inside.c_str(), outside.c_str())) << GetLastError();
        ASSERT_TRUE(testsupport::MakeUnixLink(outside, inside));
        ASSERT_EQ(GetFileAttributesW(inside.c_str()), DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
        before[name] = testsupport::FilesBelow(outside);
        ASSERT_FALSE(before[name].empty());
    }

    const UninstallRun uninstall = RunUninstallEntry(site);
    ASSERT_FALSE(uninstall.process.timedOut);
    for (const auto& [name, files] : before)
    {
        SCOPED_TRACE(testing::PrintToString(name));
        EXPECT_EQ(testsupport::FilesBelow(L"C:\\users\\Public\\" + name), files);
        const std::wstring link = installDir + L"\\" + name;
        // The link itself is left (Wine cannot remove it); the uninstaller's lines naming it are shown by the
        // unit tests of its removal, its copy's output does not reach this test.
        EXPECT_EQ(GetFileAttributesW(link.c_str()), DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
        testsupport::RemoveUnixLink(link);
    }
    // The links left are reported as not removed (the entry stays to run again); the site's programs are gone.
    EXPECT_EQ(uninstall.result & ItemNotRemoved, ItemNotRemoved);
    EXPECT_FALSE(PathExists(installDir + L"\\TnSshServer.exe"));
}

} // namespace
