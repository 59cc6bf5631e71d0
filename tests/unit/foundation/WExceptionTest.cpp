/*
 * Checks the exceptions that carry wide-character descriptions, and the conversions between wide
 * and narrow text. Conversion failures are provoked by an ImportHook on WideCharToMultiByte, so
 * the point at which a test creates its hook decides which conversions fail.
 */
#include "foundation/TextConversion.h"
#include "foundation/WException.h"
#include "testsupport/ImportSeam.h"

#include <gtest/gtest.h>

using testsupport::ImportHook;

namespace {

int WINAPI FailingWideCharToMultiByte(UINT, DWORD, LPCWCH, int, LPSTR, int, LPCCH, LPBOOL)
{
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
}

TEST(WException, WhatIsTheAnsiCopyOfTheDescription)
{
    WStrException error(L"Caf\u00e9 \u4e00 failed");
    // The accented letter becomes the single byte E9, and the Chinese character, which has no
    // counterpart there, becomes a question mark. This expects a Western ANSI code page such as
    // 1252.
    EXPECT_STREQ(error.what(), "Caf\xe9 ? failed");
    const std::exception& asStd = error;
    EXPECT_EQ(asStd.what(), error.what());
}

TEST(WException, WhatReportsAFailedConversion)
{
    WStrException error(L"text");
    // The hook is created after the exception, so the expected message appears only if the
    // conversion is left until what() is called.
    ImportHook<decltype(&::WideCharToMultiByte)> hook("WideCharToMultiByte", &FailingWideCharToMultiByte);
    EXPECT_STREQ(error.what(), "[WException: conversion of exception description to ANSI code page failed]");
}

TEST(WException, WhatIsCachedOnFirstUse)
{
    WStrException error(L"cached");
    const char* first = error.what();
    ImportHook<decltype(&::WideCharToMultiByte)> hook("WideCharToMultiByte", &FailingWideCharToMultiByte);
    // Conversion would fail by now, so the same pointer and text can come only from the copy made
    // by the first call.
    EXPECT_EQ(error.what(), first);
    EXPECT_STREQ(error.what(), "cached");
}

TEST(WException, FamilyDescriptions)
{
    static const wchar_t literal[] = L"constant text";
    WLitException lit{std::wstring_view(literal)};
    // Equal addresses show that the description refers to the caller's characters without copying
    // them. The text must therefore outlive the exception, as this static array does.
    EXPECT_EQ(lit.Description().data(), literal);
    EXPECT_EQ(lit.Description(), L"constant text");
    EXPECT_EQ(N2WException().Description(), L"Narrow-to-wide conversion failed");
    EXPECT_EQ(W2NException().Description(), L"Wide-to-narrow conversion failed");
    InstallError install(L"install failed");
    // This binding compiles only while InstallError derives from WStrException.
    const WStrException& asStr = install;
    EXPECT_EQ(asStr.Description(), L"install failed");
}

TEST(WException, CaughtThroughTheirBases)
{
    try
    {
        throw InstallError(L"x");
    }
    catch (const WException& e)
    {
        EXPECT_EQ(e.Description(), L"x");
    }
    try
    {
        throw SystemError(L"F()", 5);
    }
    catch (const std::exception& e)
    {
        // A find from the end that may start only at position 0 is a prefix test. It leaves out
        // the message after the number, whose wording depends on the system.
        EXPECT_EQ(std::string(e.what()).rfind("F() failed: Windows error 5", 0), 0u);
    }
}

TEST(TextConversion, RoundTrips)
{
    EXPECT_EQ(NarrowToWide("Caf\xe9", 1252), L"Caf\u00e9");
    EXPECT_EQ(WideToNarrow(L"Caf\u00e9", 1252), "Caf\xe9");
    EXPECT_EQ(Utf8ToWide("Caf\xc3\xa9 \xe4\xb8\x80"), L"Caf\u00e9 \u4e00");
    EXPECT_EQ(WideToUtf8(L"Caf\u00e9 \u4e00"), "Caf\xc3\xa9 \xe4\xb8\x80");
    // Empty text must give empty text and no exception, although the Windows conversion functions
    // treat a length of zero as an error.
    EXPECT_EQ(NarrowToWide(""), L"");
    EXPECT_EQ(WideToNarrow(L""), "");
}

TEST(TextConversion, InvalidTextThrows)
{
    EXPECT_THROW(Utf8ToWide("\xc3"), N2WException);
    // The literal is split because a hex escape takes in all hex digits that follow, so an
    // adjoining b would become part of it.
    EXPECT_THROW(Utf8ToWide("a\xff"
                            "b"),
                 N2WException);
    ImportHook<decltype(&::WideCharToMultiByte)> hook("WideCharToMultiByte", &FailingWideCharToMultiByte);
    EXPECT_THROW(WideToNarrow(L"x"), W2NException);
}

} // namespace
