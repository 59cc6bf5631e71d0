// Which uninstaller runs (versions compared as text) and how a failing result reads.
#include <gtest/gtest.h>

#include "upgrade/UninstallExisting.h"

namespace {

TEST(VersionLess, ComparesAsText)
{
    // Characters are compared from the left, and a text that is the beginning of the other is the
    // smaller: "6.3" < "6.31". "10.0" < "6.31" since '1' < '6', while "7" is larger. Equal texts
    // are not less.
    struct Case
    {
        const wchar_t* a;
        const wchar_t* b;
        bool less;
    } cases[] = {
        {L"6.30", L"6.31", true}, {L"10.0", L"6.31", true},  {L"", L"6.31", true},
        {L"6.3", L"6.31", true},  {L"6.31", L"6.31", false}, {L"6.40", L"6.31", false},
        {L"7", L"6.31", false},   {L"5.27", L"5.26", false}, {L"5.26", L"5.27", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VersionLess(c.a, c.b), c.less) << c.a << L" < " << c.b;
}

TEST(UninstallerFailureText, HexadecimalCodeAndTheFirstDetailPresent)
{
    struct Case
    {
        DWORD result;
        const wchar_t* text;
    } cases[] = {
        {0, L""},
        {4, L""},
        {0xFFFF, L""},
        {0x20004, L"Uninstaller failed with error code 0x20004: Exception caught"},
        {0x10000, L"Uninstaller failed with error code 0x10000: Failed to delete the main file"},
        {0x30000, L"Uninstaller failed with error code 0x30000: Failed to delete the main file"},
        {0xC0000, L"Uninstaller failed with error code 0xC0000: Loading uninstallation information failed"},
        {0x40001, L"Uninstaller failed with error code 0x40001: Usage error"},
        {0x100000, L"Uninstaller failed with error code 0x100000"},
        {0xFFFFFFFF, L"Uninstaller failed with error code 0xFFFFFFFF: Failed to delete the main file"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UninstallerFailureText(c.result), c.text) << std::hex << c.result;
}

} // namespace
