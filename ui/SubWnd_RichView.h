#pragma once
// A read-only rich edit shown as a text view: it never takes the focus (no caret), Ctrl+wheel does not
// zoom, and the cursor is a hand over links, an arrow elsewhere.
//
//   AttachSubWnd(richEdit, new SubWnd_RichView);
#include "ui/SubWnd.h"

class SubWnd_RichView : public SubWnd
{
public:
    LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
};
