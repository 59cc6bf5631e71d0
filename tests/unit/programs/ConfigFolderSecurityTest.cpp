// The Config folder holds the host's private keys: it is created with a protected access list that
// grants only LocalSystem and the Administrators. Wine keeps no file security, so the descriptor handed
// to CreateDirectoryW is captured and decoded.
#include <gtest/gtest.h>

#include <windows.h>

#include <sddl.h>

#include <string>
#include <vector>

#include "programs/TssCfgManip/ConfigFiles.h"
#include "testsupport/ImportSeam.h"
#include "testsupport/TempDir.h"

namespace {

struct CapturedDescriptor {
    bool seen = false;
    bool protectedDacl = false;
    std::vector<std::wstring> allowedSids;
    std::vector<DWORD> masks;
};
CapturedDescriptor captured;
decltype(&::CreateDirectoryW) realCreateDirectory = nullptr;

BOOL WINAPI CapturingCreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES attributes)
{
    captured = {};
    if (attributes && attributes->lpSecurityDescriptor) {
        captured.seen = true;
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        GetSecurityDescriptorControl(attributes->lpSecurityDescriptor, &control, &revision);
        captured.protectedDacl = (control & SE_DACL_PROTECTED) != 0;
        BOOL present = FALSE;
        BOOL defaulted = FALSE;
        PACL dacl = nullptr;
        GetSecurityDescriptorDacl(attributes->lpSecurityDescriptor, &present, &dacl, &defaulted);
        for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
            void* ace = nullptr;
            if (!GetAce(dacl, i, &ace) || static_cast<ACE_HEADER*>(ace)->AceType != ACCESS_ALLOWED_ACE_TYPE)
                continue;
            auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
            wchar_t* text = nullptr;
            ConvertSidToStringSidW(&allowed->SidStart, &text);
            captured.allowedSids.push_back(text ? text : L"?");
            captured.masks.push_back(allowed->Mask);
            LocalFree(text);
        }
    }
    return realCreateDirectory(path, attributes);
}

}  // namespace

TEST(ConfigFolderSecurity, OnlyLocalSystemAndAdministratorsMayUseIt)
{
    testsupport::TempDir site;
    testsupport::ImportHook<decltype(&::CreateDirectoryW)> hook("CreateDirectoryW", &CapturingCreateDirectoryW);
    realCreateDirectory = hook.Original();
    MakeProtectedConfigFolder(site.Join(L"Config"));
    ASSERT_TRUE(captured.seen);
    EXPECT_TRUE(captured.protectedDacl);
    EXPECT_EQ(captured.allowedSids, (std::vector<std::wstring>{L"S-1-5-18", L"S-1-5-32-544"}));
    for (DWORD mask : captured.masks)
        EXPECT_EQ(mask, static_cast<DWORD>(GENERIC_ALL));
}
