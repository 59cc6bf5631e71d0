// Where a dialog is placed: the corner arithmetic as a table, and the centre each placement chooses.
#include <gtest/gtest.h>

#include <windows.h>

#include "ui/WindowGeometry.h"
#include "ui/WindowPlacement.h"

namespace {

// Checks the two steps of placing a dialog: turning a centre and a size into a top-left corner
// inside the work area, and choosing that centre from a placement and a parent window. The corner
// cases are a table of plain numbers and need no window. The centre cases use a fixture that makes
// a real parent for each test, which the tests then hide, minimise or maximise before asking
// again. They pass a fixed area rather than the monitor's, so its centre is known beforehand.
TEST(Placement, CornerKeptInsideTheWorkArea)
{
    // The top is 40 rather than 0, so a clamp to zero instead of to the area's own top would fail
    // the third and the last row.
    const RECT area{0, 40, 1000, 800};
    const struct
    {
        // The unclamped corner is the centre less half the size: 500 - 200 / 2 = 400. At centre x
        // 950 that gives 850, whose right edge 1050 passes 1000, so 800 is expected.
        POINT centre;
        SIZE size;
        POINT corner;
    } cases[] = {
        {{500, 420}, {200, 100}, {400, 370}}, // centred
        {{50, 420}, {200, 100}, {0, 370}}, // not left of the area
        {{500, 50}, {200, 100}, {400, 40}}, // not above it
        {{950, 420}, {200, 100}, {800, 370}}, // moved left to fit
        {{500, 790}, {200, 100}, {400, 700}}, // moved up to fit
        {{500, 420}, {1200, 100}, {0, 370}}, // wider than the area: its left edge stays on the area's
        {{500, 420}, {200, 2000}, {400, 40}}, // taller: its top edge stays on the area's
    };
    for (const auto& c : cases)
    {
        const POINT corner = PlacedCorner(c.centre, c.size, area);
        EXPECT_EQ(corner.x, c.corner.x) << c.centre.x << "," << c.centre.y;
        EXPECT_EQ(corner.y, c.corner.y) << c.centre.x << "," << c.centre.y;
    }
}

class PlacementCentreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        parent = CreateWindowExW(0, L"STATIC", L"Placement parent", WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 200, 300,
                                 160, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
        // The cursor placements are compared with this one reading, so the pointer has to stay
        // still during a test.
        GetCursorPos(&cursor);
    }
    void TearDown() override { DestroyWindow(parent); }
    HWND parent = nullptr;
    POINT cursor{};
    const RECT area{0, 0, 1280, 1000};
    const POINT areaCentre{640, 500};
    // 100 + 300 / 2 and 200 + 160 / 2, from the rectangle given in SetUp().
    const POINT parentCentre{250, 280};
};

bool Same(POINT a, POINT b)
{
    return a.x == b.x && a.y == b.y;
}

TEST_F(PlacementCentreTest, ShownParent)
{
    EXPECT_TRUE(Same(PlacementCentre(Placement::WorkArea, parent, area), areaCentre));
    EXPECT_TRUE(Same(PlacementCentre(Placement::Cursor, parent, area), cursor));
    EXPECT_TRUE(Same(PlacementCentre(Placement::Parent, parent, area), parentCentre));
    EXPECT_TRUE(Same(PlacementCentre(Placement::VisibleParent, parent, area), parentCentre));
    EXPECT_TRUE(Same(PlacementCentre(Placement::VisibleParentElseCursor, parent, area), parentCentre));
}

TEST_F(PlacementCentreTest, HiddenParentAndNoParent)
{
    ShowWindow(parent, SW_HIDE);
    EXPECT_TRUE(Same(PlacementCentre(Placement::Parent, parent, area), parentCentre));
    EXPECT_TRUE(Same(PlacementCentre(Placement::VisibleParent, parent, area), areaCentre));
    EXPECT_TRUE(Same(PlacementCentre(Placement::VisibleParentElseCursor, parent, area), cursor));
    for (const Placement placement : {Placement::Parent, Placement::VisibleParent})
        EXPECT_TRUE(Same(PlacementCentre(placement, nullptr, area), areaCentre));
    EXPECT_TRUE(Same(PlacementCentre(Placement::VisibleParentElseCursor, nullptr, area), cursor));
}

TEST_F(PlacementCentreTest, MinimisedParentCountsAsNotShownAndItsNormalRectangleIsUsed)
{
    // A minimised window still has WS_VISIBLE, and GetWindowRect() no longer gives its normal
    // place, so neither alone leads to these results.
    ShowWindow(parent, SW_MINIMIZE);
    EXPECT_TRUE(Same(PlacementCentre(Placement::Parent, parent, area), parentCentre));
    EXPECT_TRUE(Same(PlacementCentre(Placement::VisibleParent, parent, area), areaCentre));
}

TEST_F(PlacementCentreTest, MaximisedParentUsesItsWindowRectangle)
{
    DestroyWindow(parent);
    parent = CreateWindowExW(0, L"STATIC", L"Placement parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 200, 300, 160,
                             nullptr, nullptr, nullptr, nullptr);
    ShowWindow(parent, SW_MAXIMIZE);
    RECT window{};
    GetWindowRect(parent, &window);
    // If the window had not grown, its normal rectangle would give the same centre and the test
    // would prove nothing.
    ASSERT_GT(Width(window), 300);
    const POINT centre{window.left + Width(window) / 2, window.top + Height(window) / 2};
    EXPECT_TRUE(Same(PlacementCentre(Placement::Parent, parent, area), centre));
}

} // namespace
