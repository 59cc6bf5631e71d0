#pragma once
// Repositions a dialog's controls when the dialog is resized: each anchored control keeps its distances to
// the client edges it is anchored to (Anchor.h).
//
//   RefPtr<SubWnd_AnchorCtrl> anchors = new SubWnd_AnchorCtrl;
//   anchors->SetAnchor(IDC_LIST, 7, 7, 7, 40, true, false);   // grows with the dialog
//   anchors->SetAnchor(IDOK, -1, -1, 7, 7, false, false);      // moves with the bottom-right corner
//   AttachSubWnd(dialog, anchors);                             // applied on every WM_SIZE
//
// Anchors keyed by window handle (controls without a useful id) are applied first, in ascending handle
// order, then those keyed by control id, in ascending id order.
#include <windows.h>
#include <map>

#include "ui/Anchor.h"
#include "ui/SubWnd.h"

class SubWnd_AnchorCtrl : public SubWnd
{
public:
    // Stores or replaces the anchor of a control id (distances in pixels, -1: not anchored). Without
    // hasRepaint the control is not invalidated after a move; with it, it is, erased when erase is set.
    void SetAnchor(WORD controlId, int left, int top, int right, int bottom, bool hasRepaint, bool erase);
    // The anchor of a control window (a new one starts with all values -1).
    Anchor& AnchorOf(HWND control) { return m_byWindow[control]; }
    Anchor& AnchorOf(WORD controlId) { return m_byId[controlId]; }

    // Moves every anchored control for the dialog's current client size.
    void ApplyAnchors(HWND dialog);

    LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Apply(HWND dialog, int clientWidth, int clientHeight);

    std::map<HWND, Anchor> m_byWindow;
    std::map<WORD, Anchor> m_byId;
};
