/*
 * Tests how OpenSiteKey creates, opens and fails to open a registry key. The fixture's
 * RegistryRedirect maps the Tandrel key to a scratch key, records key creations with their
 * descriptors and can make a creation fail.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "foundation/WException.h"
#include "core/SiteKey.h"
#include "tests/unit/security/SecuritySeams.h"
#include "tests/unit/sites/RegistryRedirect.h"

namespace {

class SiteKeyTest : public ::testing::Test
{
protected:
    RegistryRedirect redirect{L"SOFTWARE\\Tandrel", L"Software\\TnTest\\security\\SiteKey\\Tandrel"};
};

TEST_F(SiteKeyTest, ANewSiteKeyIsUsableOnlyBySystemAndAdministrators)
{
    {
        // The inner scope closes the key before the recorded calls are examined.
        const Ravix::UniqueHKey key = OpenSiteKey(L"TnSshServer-Test");
        ASSERT_TRUE(key);
        const DWORD one = 1;
        EXPECT_EQ(RegSetValueExW(key.get(), L"Probe", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one),
                  ERROR_SUCCESS);
    }

    const auto& creates = redirect.CreateCalls();
    // Stops the test here on a wrong count, since the lines below index both entries. The parent
    // comes first and gets no descriptor of its own.
    ASSERT_EQ(creates.size(), 2u);
    EXPECT_EQ(creates[0].subKey, L"SOFTWARE\\Tandrel");
    EXPECT_TRUE(creates[0].descriptor.empty());
    EXPECT_EQ(creates[1].subKey, L"SOFTWARE\\Tandrel\\TnSshServer-Test");
    const CapturedDescriptor descriptor{creates[1].descriptor};
    // The protected flag keeps inheritable entries of the parent key out of this DACL.
    EXPECT_EQ(descriptor.Control() & (SE_DACL_PRESENT | SE_DACL_PROTECTED), SE_DACL_PRESENT | SE_DACL_PROTECTED);
    // SYSTEM, then Administrators. The comparison covers order and count, so an additional entry
    // fails the test too.
    const std::vector<DecodedAce> expected = {
        {L"S-1-5-18", KEY_ALL_ACCESS, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, ACCESS_ALLOWED_ACE_TYPE},
        {L"S-1-5-32-544", KEY_ALL_ACCESS, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, ACCESS_ALLOWED_ACE_TYPE},
    };
    EXPECT_EQ(descriptor.Dacl(), expected);
}

TEST_F(SiteKeyTest, AnExistingSiteKeyIsOpenedAsItIs)
{
    HKEY existing = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (redirect.ScratchKey() + L"\\TnSshServer-Old").c_str(), 0, nullptr, 0,
                              KEY_WRITE, nullptr, &existing, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(existing);
    EXPECT_TRUE(OpenSiteKey(L"TnSshServer-Old"));
    // No recorded creation means the key was opened and no new descriptor was applied.
    EXPECT_TRUE(redirect.CreateCalls().empty());
}

TEST_F(SiteKeyTest, AFailedCreationNamesTheKey)
{
    redirect.FailCreate(ERROR_ACCESS_DENIED);
    try
    {
        OpenSiteKey(L"TnSshServer-Denied");
        FAIL() << "no exception";
    }
    catch (const SystemError& error)
    {
        // The parent key is created first, so the error names it and not TnSshServer-Denied.
        EXPECT_EQ(error.CallName(), L"RegCreateKeyEx() for SOFTWARE\\Tandrel");
        EXPECT_EQ(error.Code(), DWORD(ERROR_ACCESS_DENIED));
    }
}

} // namespace
