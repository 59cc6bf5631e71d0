/*
 * Checks what CRegWrite, CRegCreate and CRegDeleteValue do to real keys below a ScratchKey, which
 * also reads the stored bytes back independently of the reading classes. Throwing forms serve
 * where a call must succeed, recording forms where the error code and the name of the failed
 * function are compared.
 */
#include "winsys/RegCreate.h"
#include "winsys/RegDeleteValue.h"
#include "winsys/RegWrite.h"
#include "testsupport/ImportSeam.h"
#include "ScratchKey.h"

#include <gtest/gtest.h>

using namespace Ravix;

TEST(RegWrite, StoresStringNumberAndListInTheirLayouts)
{
    ScratchKey scratch;
    {
        CRegWrite<1, 0> text(scratch.Path(), L"text", L"ab");
        // The next two writes go through the key opened by the first one, so text is declared
        // first and, being destroyed last, outlives them.
        CRegWrite<1, 0> number(text.key, L"number", DWORD(0x01020304));
        CRegWrite<1, 0> list(text.key, L"list", StringList{L"a", L"", L"bc"});
    }
    struct Case
    {
        const wchar_t* name;
        DWORD type;
        // Numbers are stored low byte first, so 0x01020304 becomes 4, 3, 2, 1. In the list each
        // element has its own NUL and one more closes it: "a", "" and "bc" take seven characters,
        // 14 bytes.
        std::vector<BYTE> data;
    } cases[] = {
        {L"text", REG_SZ, Bytes({'a', 0, 'b', 0, 0, 0})},
        {L"number", REG_DWORD, Bytes({4, 3, 2, 1})},
        {L"list", REG_MULTI_SZ, Bytes({'a', 0, 0, 0, 0, 0, 'b', 0, 'c', 0, 0, 0, 0, 0})},
    };
    for (const Case& c : cases)
    {
        DWORD type = 0;
        EXPECT_EQ(c.data, scratch.Raw(c.name, type)) << std::string(c.name, c.name + wcslen(c.name));
        EXPECT_EQ(c.type, type);
    }
}

TEST(RegWrite, CreatesMissingKeys)
{
    ScratchKey scratch;
    {
        CRegWrite<1, 0> write(scratch.Path() + L"\\new\\deeper", L"v", L"x");
        // After a write, valueType tells whether the key was created or already there, not the
        // type of the stored value.
        EXPECT_EQ(DWORD(REG_CREATED_NEW_KEY), write.valueType);
    }
    CRegWrite<1, 0> again(HKEY_CURRENT_USER, scratch.SubKey() + L"\\new\\deeper", L"v", DWORD(1));
    EXPECT_EQ(DWORD(REG_OPENED_EXISTING_KEY), again.valueType);
}

TEST(RegCreate, ReopeningAnOpenKeyRecordsAnExistingKey)
{
    ScratchKey scratch;
    CRegOpen<1, 0> open(scratch.Path(), KEY_QUERY_VALUE);
    // The first handle may only query values. Reopening must give a second handle with the right
    // to set them, which the write below proves.
    CRegCreate<1, 0> reopened(open.key);
    EXPECT_EQ(DWORD(REG_OPENED_EXISTING_KEY), reopened.valueType);
    EXPECT_NE(open.key, reopened.key);
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(reopened.key, L"v", 0, REG_DWORD, Bytes({1, 0, 0, 0}).data(), 4));
}

TEST(RegWrite, RecordingFormSkipsTheWriteAfterAFailedCreate)
{
    CRegWrite<0, 0> write(L"HKU\\whatever", L"v", L"x");
    EXPECT_TRUE(write.Failed());
    // The create is named rather than RegSetValueExW(), so the write was not tried on a key that
    // never opened.
    EXPECT_EQ(L"RegCreateKeyExW()", write.FunctionName());
}

TEST(RegWrite, WriteFailureIsNamedRegSetValueExW)
{
    ScratchKey scratch;
    struct Fake
    {
        static LSTATUS WINAPI Set(HKEY, LPCWSTR, DWORD, DWORD, const BYTE*, DWORD) { return ERROR_ACCESS_DENIED; }
    };
    testsupport::ImportHook<decltype(&::RegSetValueExW)> hook("RegSetValueExW", &Fake::Set);
    CRegWrite<0, 0> write(scratch.Path(), L"v", DWORD(1));
    EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), write.ErrorCode());
    EXPECT_EQ(L"RegSetValueExW()", write.FunctionName());
}

TEST(RegDeleteValue, DeletesAndReportsAMissingValue)
{
    ScratchKey scratch;
    CRegWrite<1, 0> write(scratch.Key(), L"v", DWORD(1));
    {
        CRegDeleteValue<1, 0> remove(scratch.Path(), L"v");
    }
    DWORD type = 0;
    scratch.Raw(L"v", type);
    // Raw gives type 0 for an absent value, while the stored number had type REG_DWORD.
    EXPECT_EQ(0u, type);

    CRegDeleteValue<0, 0> again(scratch.Path(), L"v");
    EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), again.ErrorCode());
    EXPECT_EQ(L"RegDeleteValueW()", again.FunctionName());
    try
    {
        // The same missing value again, this time through an open key and the throwing form.
        CRegDeleteValue<1, 0> onOpenKey(scratch.Key(), L"v");
        FAIL() << "no exception";
    }
    catch (const RegException& e)
    {
        EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), e.code);
    }
}
