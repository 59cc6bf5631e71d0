/*
 * Checks how a registry path written as text is split into a root key and a subkey, and how the
 * open and list operations use the result. Names are first looked up by themselves, then as the
 * part of a path before the first backslash, and at last in real registry calls. An unknown root
 * gives a null key, and the open must then report a failure.
 */
#include "winsys/KeyPath.h"
#include "winsys/RegList.h"
#include "winsys/RegOpen.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Ravix;

TEST(KeyPath, RootNamesMatchWholeNamesIgnoringCase)
{
    // HKLM2 and HKL guard against comparing beginnings only. Of the short forms just HKCU and HKLM
    // are known; HKU and HKCR give null.
    struct Case
    {
        const wchar_t* name;
        HKEY key;
    } cases[] = {
        {L"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
        {L"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
        {L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
        {L"hkcu", HKEY_CURRENT_USER},
        {L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
        {L"HkLm", HKEY_LOCAL_MACHINE},
        {L"hkey_users", HKEY_USERS},
        {L"HKEY_PERFORMANCE_DATA", HKEY_PERFORMANCE_DATA},
        {L"HKEY_DYN_DATA", HKEY_DYN_DATA},
        {L"HKU", nullptr},
        {L"HKCR", nullptr},
        {L"HKLM2", nullptr},
        {L"HKL", nullptr},
        {L"", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.key, RootKeyFromName(c.name)) << std::string(c.name, c.name + wcslen(c.name));
}

TEST(KeyPath, SplitsAtTheFirstBackslash)
{
    // The subkey is filled in even when the root is unknown, and it is empty both for a root alone
    // and for a root with a backslash after it.
    struct Case
    {
        const wchar_t* path;
        HKEY root;
        const wchar_t* subKey;
    } cases[] = {
        {L"hklm\\SOFTWARE\\X", HKEY_LOCAL_MACHINE, L"SOFTWARE\\X"},
        {L"HKLM", HKEY_LOCAL_MACHINE, L""},
        {L"HKCU\\", HKEY_CURRENT_USER, L""},
        {L"HKU\\.DEFAULT", nullptr, L".DEFAULT"},
        {L"\\Software", nullptr, L"Software"},
    };
    for (const Case& c : cases)
    {
        const KeyPathParts parts = SplitKeyPath(c.path);
        EXPECT_EQ(c.root, parts.root);
        EXPECT_EQ(c.subKey, parts.subKey);
    }
}

TEST(KeyPath, LowerCaseRootOpensTheMachineKey)
{
    CRegOpen<0, 0> open(L"hklm\\SOFTWARE\\Microsoft", KEY_QUERY_VALUE);
    EXPECT_TRUE(open.Succeeded()) << open.ErrorCode();
    EXPECT_EQ(HKEY_LOCAL_MACHINE, open.parentKey);
}

TEST(KeyPath, RootAloneOpensTheRootItself)
{
    StringList names;
    // No subkey is given, so the names listed are those directly under the root.
    CRegList<0, 0> list(L"HKLM", names);
    ASSERT_TRUE(list.Succeeded()) << list.ErrorCode();
    EXPECT_TRUE(std::any_of(names.begin(), names.end(),
                            [](const std::wstring& n) { return _wcsicmp(n.c_str(), L"SOFTWARE") == 0; }));
}

TEST(KeyPath, UnknownRootFailsTheOpen)
{
    // HKEY_USERS is known by its long name only, so this path has no root even though the key
    // exists.
    CRegOpen<0, 0> open(L"HKU\\.DEFAULT", KEY_QUERY_VALUE);
    EXPECT_TRUE(open.Failed());
    EXPECT_NE(DWORD(0), open.ErrorCode());
    EXPECT_EQ(L"RegOpenKeyExW()", open.FunctionName());
    EXPECT_FALSE(open.isOpen);
}
