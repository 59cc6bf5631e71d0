// The Config folder holds the host's private keys: it is created with a protected access list that
// grants only LocalSystem and the Administrators. Wine keeps no file security, so the descriptor handed
// to CreateDirectoryW is captured and decoded.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "programs/TssCfgManip/ConfigFiles.h"
#include "testsupport/DirectoryCreations.h"
#include "testsupport/TempDir.h"

TEST(ConfigFolderSecurity, OnlyLocalSystemAndAdministratorsMayUseIt)
{
    testsupport::TempDir site;
    testsupport::DirectoryCreations created;
    MakeProtectedConfigFolder(site.Join(L"Config"));
    ASSERT_EQ(created.Calls().size(), 1u);
    const testsupport::CreatedDirectory& config = created.Calls().front();
    ASSERT_TRUE(config.hasDescriptor);
    EXPECT_TRUE(config.daclProtected);
    std::vector<std::wstring> sids;
    for (const testsupport::AllowedAce& ace : config.allowed)
    {
        sids.push_back(ace.sid);
        EXPECT_EQ(ace.mask, static_cast<ACCESS_MASK>(GENERIC_ALL));
    }
    EXPECT_EQ(sids, (std::vector<std::wstring>{L"S-1-5-18", L"S-1-5-32-544"}));
}
