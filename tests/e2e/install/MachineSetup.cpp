// The machine as Windows has it: the list of LSA authentication packages exists (a fresh Wine prefix lacks it).
#include <gtest/gtest.h>

#include <windows.h>

namespace {

class AuthenticationPackagesList : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const wchar_t* keyPath = L"SYSTEM\\CurrentControlSet\\Control\\Lsa";
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key), ERROR_SUCCESS);
        if (RegQueryValueExW(key, L"Authentication Packages", nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        {
            static const wchar_t list[] = L"msv1_0\0";
            RegSetValueExW(key, L"Authentication Packages", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(list),
                           sizeof list);
        }
        RegCloseKey(key);
    }
};

const ::testing::Environment* const registered = ::testing::AddGlobalTestEnvironment(new AuthenticationPackagesList);

} // namespace
