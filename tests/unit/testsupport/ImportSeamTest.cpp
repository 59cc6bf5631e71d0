/*
 * Checks that an ImportHook diverts a Windows call made by this module for as long as the hook
 * lives, and that the earlier target returns afterwards. Small helpers make the hooked calls, and
 * the tests compare their results before, during and after a hook's scope. Replacements are plain
 * functions without a context, so one that needs its hook finds it through the openHook pointer.
 */
#include "testsupport/ImportSeam.h"

#include <gtest/gtest.h>
#include <windows.h>

using testsupport::ImportHook;
using testsupport::ImportNotFound;

namespace {

using GetVersionExWFn = decltype(&::GetVersionExW);

// Reports version 5.1, which MajorMinor turns into 501.
BOOL WINAPI FakeXp(LPOSVERSIONINFOW info)
{
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    info->dwMajorVersion = 5;
    info->dwMinorVersion = 1;
    return TRUE;
}

BOOL WINAPI FakeVista(LPOSVERSIONINFOW info)
{
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    info->dwMajorVersion = 6;
    info->dwMinorVersion = 0;
    return TRUE;
}

// Must be set before DenyOneKey is first called, since that function dereferences it for each key
// it does not deny.
ImportHook<decltype(&::RegOpenKeyExW)>* openHook = nullptr;
const wchar_t* const DeniedSubKey = L"Software\\TnTest\\testsupport\\Denied";

LONG WINAPI DenyOneKey(HKEY root, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result)
{
    // The null check comes first because callers may pass no subkey. Letter case is ignored, as in
    // the registry itself.
    if (subKey && lstrcmpiW(subKey, DeniedSubKey) == 0)
        return ERROR_ACCESS_DENIED;
    // Goes through Original() because a direct RegOpenKeyExW call from this module would be
    // diverted back here.
    return openHook->Original()(root, subKey, options, access, result);
}

// Joins the version into one number, major times 100 plus minor: 6.0 gives 600. Zero means the
// call failed. A given pointer is called directly and so bypasses the hook.
TN_SEAM_CALL DWORD MajorMinor(GetVersionExWFn call = nullptr)
{
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    if (!(call ? call(&info) : GetVersionExW(&info)))
        return 0;
    return info.dwMajorVersion * 100 + info.dwMinorVersion;
}

TN_SEAM_CALL LONG OpenAndClose(const wchar_t* subKey)
{
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExW(HKEY_CURRENT_USER, subKey, 0, KEY_READ, &key);
    if (rc == ERROR_SUCCESS)
        RegCloseKey(key);
    return rc;
}

} // namespace

TEST(ImportHook, ReplacesTheCallForItsLifetimeAndRestoresIt)
{
    const DWORD real = MajorMinor();
    ASSERT_NE(real, 0u);
    // If the real version were 5.1 as well, the replacement could not be told from the original.
    ASSERT_NE(real, 501u);
    {
        ImportHook<GetVersionExWFn> hook("GetVersionExW", &FakeXp);
        EXPECT_EQ(MajorMinor(), 501u);
        EXPECT_EQ(MajorMinor(hook.Original()), real);
    }
    EXPECT_EQ(MajorMinor(), real);
}

TEST(ImportHook, ReplacementCanCallThroughToTheOriginal)
{
    HKEY created = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_CURRENT_USER, DeniedSubKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created, nullptr),
        ERROR_SUCCESS);
    RegCloseKey(created);
    {
        ImportHook<decltype(&::RegOpenKeyExW)> hook("RegOpenKeyExW", &DenyOneKey, "ADVAPI32.dll");
        openHook = &hook;
        EXPECT_EQ(OpenAndClose(DeniedSubKey), ERROR_ACCESS_DENIED);
        EXPECT_EQ(OpenAndClose(L"Software"), ERROR_SUCCESS);
        openHook = nullptr;
    }
    EXPECT_EQ(OpenAndClose(DeniedSubKey), ERROR_SUCCESS);
    RegDeleteKeyW(HKEY_CURRENT_USER, DeniedSubKey);
}

TEST(ImportHook, NestedHooksChainAndUnwindInOrder)
{
    const DWORD real = MajorMinor();
    {
        ImportHook<GetVersionExWFn> outer("GetVersionExW", &FakeXp);
        {
            ImportHook<GetVersionExWFn> inner("GetVersionExW", &FakeVista);
            EXPECT_EQ(MajorMinor(), 600u);
            // The inner hook's original is what it found on installation, the outer replacement,
            // so this gives 501 and not the real version.
            EXPECT_EQ(MajorMinor(inner.Original()), 501u);
        }
        EXPECT_EQ(MajorMinor(), 501u);
        EXPECT_EQ(MajorMinor(outer.Original()), real);
    }
    EXPECT_EQ(MajorMinor(), real);
}

TEST(ImportHook, RefusesFunctionsTheModuleDoesNotImport)
{
    struct Case
    {
        const char* function;
        const char* dll;
    };
    const Case cases[] = {
        {"NoSuchFunctionAnywhere", nullptr},
        {"GetVersionExW", "advapi32.dll"}, // imported, but from kernel32
        {"getversionexw", nullptr}, // names are case-sensitive
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.function);
        EXPECT_THROW(ImportHook<GetVersionExWFn>(c.function, &FakeXp, c.dll), ImportNotFound);
    }
    // A refused hook must leave the import as it was.
    EXPECT_NE(MajorMinor(), 501u);
}
