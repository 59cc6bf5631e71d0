// The last folder of a location and the location above it, as the window's site choice reads them.
#include <gtest/gtest.h>

#include "ui/LocationParts.h"

namespace {

struct Case
{
    const wchar_t* location;
    const wchar_t* parent;
    const wchar_t* last;
};

class LocationPartsTest : public ::testing::TestWithParam<Case>
{};

TEST_P(LocationPartsTest, SplitsAtTheLastBackslashIgnoringTrailingOnes)
{
    const LocationParts parts = SplitLocation(GetParam().location);
    EXPECT_EQ(parts.parent, GetParam().parent);
    EXPECT_EQ(parts.lastComponent, GetParam().last);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LocationPartsTest,
    ::testing::Values(Case{L"D:\\Apps\\Tandrel SSH Server - Lab", L"D:\\Apps", L"Tandrel SSH Server - Lab"},
                      Case{L"D:\\Apps\\Halvern\\\\", L"D:\\Apps", L"Halvern"}, Case{L"D:\\Apps", L"D:", L"Apps"},
                      Case{L"D:\\", L"D:", L""},
                      // Without a backslash the whole text is the parent and there is no last folder.
                      Case{L"Apps", L"Apps", L""}, Case{L"Apps\\\\", L"Apps", L""}, Case{L"", L"", L""},
                      Case{L"\\\\", L"", L""}));

} // namespace
