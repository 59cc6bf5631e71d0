// Anchors: the arithmetic as a table, and a real dialog resized with its controls following.
#include <gtest/gtest.h>

#include <windows.h>

#include "ui/Anchor.h"
#include "ui/DlgBox.h"
#include "ui/SubWnd_AnchorCtrl.h"
#include "ui/WindowGeometry.h"
#include "UiTestSupport.h"

namespace {

// RECT is a plain C struct without a comparison of its own, and the table test needs one.
bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A control at (20, 30)-(120, 50) in a client area resized to 400 x 300.
TEST(Anchor, NewRectangleTable)
{
    // An edge with None has no anchor. Any other number is the distance to keep from that side of
    // the client area. With right = 10 alone, the new right edge is 400 - 10 = 390 and the width
    // of 100 is kept, so left becomes 290. With left = 20 as well, both edges are fixed and the
    // width grows to 370.
    constexpr int N = Anchor::None;
    const RECT control{20, 30, 120, 50};
    const struct
    {
        Anchor anchor;
        RECT expected;
    } cases[] = {
        {{N, N, N, N}, {20, 30, 120, 50}}, // not anchored: unchanged
        {{5, N, N, N}, {5, 30, 105, 50}}, // left only: moves, keeps its width
        {{N, 8, N, N}, {20, 8, 120, 28}}, // top only
        {{N, N, 10, N}, {290, 30, 390, 50}}, // right only: follows the right edge
        {{N, N, N, 10}, {20, 270, 120, 290}}, // bottom only
        {{20, N, 10, N}, {20, 30, 390, 50}}, // left and right: stretches
        {{N, 30, N, 40}, {20, 30, 120, 260}}, // top and bottom: stretches
        {{N, N, 10, 10}, {290, 270, 390, 290}}, // right and bottom: moves with the corner
        {{7, 7, 7, 7}, {7, 7, 393, 293}}, // all four
        {{0, 0, N, N}, {0, 0, 100, 20}}, // a distance of 0 is an anchor
    };
    for (const auto& c : cases)
    {
        const RECT moved = AnchoredRect(c.anchor, control, 400, 300);
        EXPECT_TRUE(moved == c.expected) << c.anchor.left << "," << c.anchor.top << "," << c.anchor.right << ","
                                         << c.anchor.bottom << " -> " << moved.left << "," << moved.top << ","
                                         << moved.right << "," << moved.bottom;
    }
}

constexpr WORD StretchedId = 400;
constexpr WORD CornerId = 401;

// Measures two controls, shrinks itself and measures them again, all inside WM_INITDIALOG, then
// closes. The rectangles stay in the public fields, because the windows are gone by the time Run
// returns and the test compares.
class AnchoredBox : public DlgBox
{
public:
    AnchoredBox()
    {
        SetStyle(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_THICKFRAME);
        SetFont(L"MS Shell Dlg");
        SetSize(200, 120);
        DlgItemTmpl stretched;
        stretched.SetClassAtom(0x0081); // Edit
        stretched.SetStyle(WS_CHILD | WS_VISIBLE | WS_BORDER);
        stretched.SetId(StretchedId);
        // In dialog units the edit ends at 7 + 186 = 193, which leaves a margin of 7 in the width
        // of 200. The button ends at 143 + 50 = 193 and 99 + 14 = 113, so it has the same margin
        // to the right and bottom.
        stretched.SetPos(7, 7);
        stretched.SetSize(186, 14);
        AddItem(stretched);
        DlgBtnTmpl corner;
        corner.SetStyle(WS_CHILD | WS_VISIBLE);
        corner.SetId(CornerId);
        corner.SetPos(143, 99);
        corner.SetSize(50, 14);
        corner.SetTitle(L"OK");
        AddItem(corner);
    }
    RECT stretchedBefore{}, stretchedAfter{}, cornerBefore{}, cornerAfter{};
    SIZE clientBefore{}, clientAfter{};

protected:
    INT_PTR OnMessage(HWND dialog, UINT message, WPARAM, LPARAM) override
    {
        if (message != WM_INITDIALOG)
            return 0;
        const RefPtr<SubWnd_AnchorCtrl> anchors = new SubWnd_AnchorCtrl;
        const HWND stretched = GetDlgItem(dialog, StretchedId);
        const HWND corner = GetDlgItem(dialog, CornerId);
        clientBefore = ClientSize(dialog);
        stretchedBefore = uitest::ClientRectOf(dialog, stretched);
        cornerBefore = uitest::ClientRectOf(dialog, corner);
        // The distances are taken from the measured pixels, so at the original size the anchors
        // describe exactly the present position. Left and right are both fixed, which makes the
        // width follow the dialog.
        anchors->AnchorOf(stretched) =
            Anchor{stretchedBefore.left, stretchedBefore.top, clientBefore.cx - stretchedBefore.right, Anchor::None, 1};
        // With right and bottom alone the button keeps its size and moves with the corner. This
        // one is set by control id, the other through its window handle.
        anchors->SetAnchor(CornerId, Anchor::None, Anchor::None, clientBefore.cx - cornerBefore.right,
                           clientBefore.cy - cornerBefore.bottom, false, false);
        // Must come before the resize below, or no anchors would be there to react to WM_SIZE.
        AttachSubWnd(dialog, anchors);
        SetClientSize(dialog, {clientBefore.cx - 80, clientBefore.cy - 40}); // WM_SIZE applies the anchors
        clientAfter = ClientSize(dialog);
        stretchedAfter = uitest::ClientRectOf(dialog, stretched);
        cornerAfter = uitest::ClientRectOf(dialog, corner);
        // Ending the dialog this early closes it without any user input; the 1 is what Run returns
        // to the test.
        EndDialog(dialog, 1);
        return TRUE;
    }
};

TEST(Anchor, ShrinkingADialogNarrowsTheStretchedControlAndMovesTheCornerOne)
{
    AnchoredBox box;
    ASSERT_EQ(box.Run(), 1);
    // These two are assertions because the expected shifts of 80 and 40 mean nothing if the client
    // area did not shrink by just that much.
    ASSERT_EQ(box.clientAfter.cx, box.clientBefore.cx - 80);
    ASSERT_EQ(box.clientAfter.cy, box.clientBefore.cy - 40);
    EXPECT_EQ(box.stretchedAfter.left, box.stretchedBefore.left);
    EXPECT_EQ(box.stretchedAfter.top, box.stretchedBefore.top);
    // The left edge stayed, so the whole 80 pixels come off the width.
    EXPECT_EQ(box.stretchedAfter.right, box.stretchedBefore.right - 80);
    EXPECT_EQ(Height(box.stretchedAfter), Height(box.stretchedBefore));
    EXPECT_EQ(box.cornerAfter.left, box.cornerBefore.left - 80);
    EXPECT_EQ(box.cornerAfter.top, box.cornerBefore.top - 40);
    EXPECT_EQ(Width(box.cornerAfter), Width(box.cornerBefore));
    EXPECT_EQ(Height(box.cornerAfter), Height(box.cornerBefore));
}

} // namespace
