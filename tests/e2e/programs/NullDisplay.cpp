// The control panel needs a window station that can create windows. Without an X display Wine can, with
// its null graphics driver, which a prefix takes up only when it starts: the first run of this program
// selects it and asks for a restart of the prefix; the tests run in the second.
#include <gtest/gtest.h>

#include <windows.h>

#include "testsupport/Restart.h"

namespace {

constexpr wchar_t DriversKey[] = L"Software\\Wine\\Drivers";
constexpr wchar_t GraphicsValue[] = L"Graphics";
constexpr wchar_t NullDriver[] = L"null";

class NullDisplayEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        if (testsupport::RestartPhase() > 0)
            return;
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, DriversKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) ==
            ERROR_SUCCESS)
        {
            RegSetValueExW(key, GraphicsValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(NullDriver), sizeof NullDriver);
            RegCloseKey(key);
        }
        testsupport::RequestRestartAndRerun();
    }
};

const auto* const registered = testing::AddGlobalTestEnvironment(new NullDisplayEnvironment);

} // namespace
