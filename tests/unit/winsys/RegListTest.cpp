/*
 * Runs CRegList against real registry keys that ScratchKey creates and removes, so the names come
 * from the system's own enumeration. Each test seeds the output with "old", which shows whether a
 * call replaced it or left it alone. For the failure paths, ImportHook swaps a single registry
 * function for the length of a block, and the recording form of the list is then asked for code
 * and function name.
 */
#include "winsys/RegList.h"
#include "testsupport/ImportSeam.h"
#include "ScratchKey.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Ravix;

namespace {

void CreateSubKey(const ScratchKey& scratch, const wchar_t* name)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(scratch.Key(), name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    RegCloseKey(key);
}

} // namespace

TEST(RegList, ListsEverySubKeyName)
{
    ScratchKey scratch;
    // 255 characters is the longest key name the registry accepts, so this name needs the largest
    // buffer an enumeration can need.
    const std::wstring longName(255, L'n');
    for (const wchar_t* name : {L"Beta", L"alpha", L"Gamma Site - Lab", longName.c_str()})
        CreateSubKey(scratch, name);
    StringList names = {L"old"};
    CRegList<1, 0> list(scratch.Path(), names);
    std::sort(names.begin(), names.end());
    // The enumeration order is not checked. The sort compares character codes, which puts capitals
    // before small letters and so "Gamma Site - Lab" before "alpha".
    EXPECT_EQ((StringList{L"Beta", L"Gamma Site - Lab", L"alpha", longName}), names);
}

TEST(RegList, KeyWithoutSubKeysGivesAnEmptyList)
{
    ScratchKey scratch;
    StringList names = {L"old"};
    CRegList<1, 0> list(HKEY_CURRENT_USER, scratch.SubKey(), names);
    EXPECT_TRUE(names.empty());
}

TEST(RegList, FailuresNameTheirCallsAndKeepTheOutput)
{
    ScratchKey scratch;
    CreateSubKey(scratch, L"a");
    CreateSubKey(scratch, L"b");
    struct Fake
    {
        static LSTATUS WINAPI Enum(HKEY, DWORD index, LPWSTR name, LPDWORD length, LPDWORD, LPWSTR, LPDWORD, PFILETIME)
        {
            // Index 0 yields "a" and index 1 fails, so one name has already been read when the
            // error comes; that partial result must not reach the caller's list.
            if (index > 0)
                return ERROR_ACCESS_DENIED;
            name[0] = L'a';
            name[1] = 0;
            *length = 1;
            return ERROR_SUCCESS;
        }
        static LSTATUS WINAPI Info(HKEY, LPWSTR, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD,
                                   LPDWORD, PFILETIME)
        {
            return ERROR_INVALID_HANDLE;
        }
    };
    StringList names = {L"old"};
    {
        testsupport::ImportHook<decltype(&::RegEnumKeyExW)> hook("RegEnumKeyExW", &Fake::Enum);
        CRegList<0, 0> list(scratch.Path(), names);
        EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), list.ErrorCode());
        EXPECT_EQ(L"RegEnumKeyExW()", list.FunctionName());
    }
    {
        testsupport::ImportHook<decltype(&::RegQueryInfoKeyW)> hook("RegQueryInfoKeyW", &Fake::Info);
        CRegList<0, 0> list(scratch.Path(), names);
        EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), list.ErrorCode());
        EXPECT_EQ(L"RegQueryInfoKeyW()", list.FunctionName());
    }
    EXPECT_EQ(StringList{L"old"}, names);
    CRegList<0, 0> missing(scratch.Path() + L"\\missing", names);
    EXPECT_EQ(L"RegOpenKeyExW()", missing.FunctionName());
    EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), missing.ErrorCode());
}
