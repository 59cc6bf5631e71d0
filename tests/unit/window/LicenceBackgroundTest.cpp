// The licence text's background: 60 % window colour, 40 % button face, two thirds of the saturation taken out.
#include <gtest/gtest.h>

#include "ui/LicenceBackground.h"

namespace {

struct Case
{
    COLORREF face;
    COLORREF window;
    COLORREF expected;
};

class LicenceBackgroundTest : public ::testing::TestWithParam<Case>
{};

TEST_P(LicenceBackgroundTest, MixesAndDesaturates)
{
    const COLORREF colour = LicenceBackgroundColour(GetParam().face, GetParam().window);
    EXPECT_EQ(GetRValue(colour), GetRValue(GetParam().expected));
    EXPECT_EQ(GetGValue(colour), GetGValue(GetParam().expected));
    EXPECT_EQ(GetBValue(colour), GetBValue(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Table, LicenceBackgroundTest,
    ::testing::Values(
        // Greys stay grey: 0.6 x 255 + 0.4 x 240 = 249.
        Case{RGB(240, 240, 240), RGB(255, 255, 255), RGB(249, 249, 249)},
        // The classic warm face: the mix (237.8, 236.2, 233) keeps its lightness and a third of its
        // saturation, which brings the channels closer together.
        Case{RGB(212, 208, 200), RGB(255, 255, 255), RGB(237, 236, 235)},
        // A saturated face: the mix is (255, 153, 153), lightness 0.8, saturation 1, kept 0.34.
        Case{RGB(255, 0, 0), RGB(255, 255, 255), RGB(222, 187, 187)}, Case{RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0)}));

} // namespace
