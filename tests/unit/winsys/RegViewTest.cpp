/*
 * Checks which registry view the key classes ask for and which key they then reach. The first test
 * hooks the open and create functions, which note the access mask and refuse the call, so no key
 * is touched. The other two write and read real keys below HKLM\Software, where WOW64 keeps 32-bit
 * and 64-bit data apart, and therefore need the right to create keys there. Their expectations
 * depend on whether the tests run under WOW64.
 */
#include "winsys/RegCreate.h"
#include "winsys/RegRead.h"
#include "winsys/RegWrite.h"
#include "testsupport/ImportSeam.h"
#include "testsupport/TestEnv.h"
#include "ScratchKey.h"

#include <gtest/gtest.h>

using namespace Ravix;
using testsupport::ImportHook;

namespace {

// Hook functions are plain functions without a context, so the masks they see pass to the cases
// through these globals.
REGSAM openedAccess;
REGSAM createdAccess;

LSTATUS WINAPI RecordOpen(HKEY, LPCWSTR, DWORD, REGSAM access, PHKEY)
{
    openedAccess = access;
    // Refusing the call means that no handle has to be made up; the recording forms used by the
    // cases just note the error.
    return ERROR_ACCESS_DENIED;
}

LSTATUS WINAPI RecordCreate(HKEY, LPCWSTR, DWORD, LPWSTR, DWORD, REGSAM access, SECURITY_ATTRIBUTES*, PHKEY, LPDWORD)
{
    createdAccess = access;
    return ERROR_ACCESS_DENIED;
}

} // namespace

TEST(RegView, ViewFlagIsAddedOnlyUnderWow64)
{
    const bool wow64 = testsupport::TestEnv::Is64BitPrefix();
    ImportHook<decltype(&::RegOpenKeyExW)> openHook("RegOpenKeyExW", &RecordOpen);
    ImportHook<decltype(&::RegCreateKeyExW)> createHook("RegCreateKeyExW", &RecordCreate);
    const std::wstring path = L"HKLM\\SOFTWARE\\X";
    struct Case
    {
        const char* what;
        REGSAM expected;
        // A plain function pointer is enough because the lambdas capture nothing; each makes one
        // call and returns the mask that its hook noted.
        REGSAM (*run)(const std::wstring&);
    } cases[] = {
        {"own view", KEY_QUERY_VALUE,
         [](const std::wstring& p) {
             CRegOpen<0, 0> o(p);
             return openedAccess;
         }},
        {"64-bit view", KEY_QUERY_VALUE | REGSAM(wow64 ? KEY_WOW64_64KEY : 0),
         [](const std::wstring& p) {
             CRegOpen<0, 1> o(p);
             return openedAccess;
         }},
        {"32-bit view", KEY_QUERY_VALUE | REGSAM(wow64 ? KEY_WOW64_32KEY : 0),
         [](const std::wstring& p) {
             CRegOpen<0, 2> o(p);
             return openedAccess;
         }},
        {"HKLM subkey", KEY_READ,
         [](const std::wstring&) {
             CRegOpen<0, 0> o(HKEY_LOCAL_MACHINE, L"SOFTWARE", KEY_READ);
             return openedAccess;
         }},
        {"create, 32-bit view", KEY_QUERY_VALUE | KEY_SET_VALUE | REGSAM(wow64 ? KEY_WOW64_32KEY : 0),
         [](const std::wstring& p) {
             CRegCreate<0, 2> c(p, KEY_QUERY_VALUE | KEY_SET_VALUE);
             return createdAccess;
         }},
        {"create", KEY_SET_VALUE,
         [](const std::wstring& p) {
             CRegCreate<0, 0> c(p);
             return createdAccess;
         }},
    };
    for (const Case& c : cases)
    {
        // Reset for each case, so that a call which never reaches its hook cannot pass with the
        // mask of the one before.
        openedAccess = createdAccess = 0;
        EXPECT_EQ(c.expected, c.run(path)) << c.what;
    }
}

TEST(RegView, ThirtyTwoBitViewIsSeparateUnderWow64)
{
    ScratchKey scratch(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY);
    const std::wstring path = scratch.Path(L"HKLM");
    CRegWrite<1, 2> write(path, L"v", L"in 32-bit view");

    std::wstring viaOwnView, via32;
    CRegRead<0, 2> read32(path, L"v", via32);
    CRegRead<0, 0> readOwn(path, L"v", viaOwnView);
    EXPECT_EQ(L"in 32-bit view", via32);
    // The view without a flag is that of the process itself, so it must find what was written
    // through the 32-bit view.
    EXPECT_EQ(L"in 32-bit view", viaOwnView);

    std::wstring via64 = L"unchanged";
    if (testsupport::TestEnv::Is64BitPrefix())
    {
        // The extra parentheses keep the commas inside from splitting the macro's arguments.
        EXPECT_THROW((CRegRead<1, 1>(path, L"v", via64)), RegException);
        EXPECT_EQ(L"unchanged", via64);
        // The 32-bit key must also be visible from the 64-bit view below Wow6432Node. Skipping
        // nine characters drops "Software\" from the subkey, leaving "TnTest\winsys\..." to
        // append.
        HKEY redirected = nullptr;
        EXPECT_EQ(ERROR_SUCCESS,
                  RegOpenKeyExW(HKEY_LOCAL_MACHINE, (L"Software\\Wow6432Node\\" + scratch.SubKey().substr(9)).c_str(),
                                0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &redirected));
        if (redirected)
            RegCloseKey(redirected);
    }
    else
    {
        CRegRead<1, 1> read64(path, L"v", via64);
        EXPECT_EQ(L"in 32-bit view", via64);
    }
}

TEST(RegView, SixtyFourBitViewReachesTheNativeKey)
{
    ScratchKey scratch(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY);
    // 14 is the size in bytes: six characters and the NUL, two bytes each.
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetValueExW(scratch.Key(), L"v", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"native"), 14));
    std::wstring via64;
    CRegRead<1, 1> read(scratch.Path(L"HKLM"), L"v", via64);
    EXPECT_EQ(L"native", via64);
    std::wstring via32 = L"unchanged";
    CRegRead<0, 2> read32(scratch.Path(L"HKLM"), L"v", via32);
    // Without WOW64 both views lead to the same key, so the value is found there; under WOW64 the
    // read fails and the seeded text stays.
    EXPECT_EQ(testsupport::TestEnv::Is64BitPrefix() ? L"unchanged" : L"native", via32);
}
