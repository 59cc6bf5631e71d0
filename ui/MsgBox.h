#pragma once
// A message box with buttons of its own choosing: an icon, a rich-text message, a row of buttons and an
// optional "Don't show this dialog again" check box, laid out to fit the message and centred on the screen.
//
//   MsgBox box;
//   box.SetTitle(L"Caption");
//   box.icon = MsgBoxStc();                         // the warning icon (default: no icon)
//   box.text = MsgBoxRchEdt2(L"Message text");     // plain text, or RTF starting with "{\rtf" or "{\r "
//   box.buttons.push_back(MsgBoxBtn(IDCANCEL, L"Abort", 55, 14));
//   box.buttons.push_back(MsgBoxBtn(IDTRYAGAIN, L"Retry", 55, 14));
//   const int id = box.Run();                       // the id of the button, 2 for Escape / Close, -1 on failure
//
// Escape and the Close button end the box with IDCANCEL (2) while the Close item of the system menu is
// enabled (closeAllowed) or, for Escape, a button with id 2 exists. A click on a button ends the box with
// its id; IDHELP (9) sends WM_HELP to the parent instead.
#include <windows.h>
#include <vector>

#include "ui/DlgBox.h"
#include "ui/MsgBoxItems.h"
#include "ui/ReentrantLock.h"
#include "ui/WindowPlacement.h"

class MsgBox : public TNoPosTmpl<TNoMakeTmpl<TNoItemTmpl<DlgBox>>>
{
public:
    static constexpr DWORD BoxStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    static constexpr int NoBeep = -2;
    static constexpr int NotEnded = -2;

    MsgBox();

    MsgBoxStc icon = MsgBoxStc::None();
    MsgBoxRchEdt2 text;
    bool detectUrls = false; // EM_AUTOURLDETECT on the message
    std::vector<MsgBoxBtn> buttons; // left to right
    MsgBoxChkBx checkBox;
    bool checkBoxShown = false;
    bool showAgain = true; // false once the user ticked the check box
    int result = NotEnded; // the id the box ended with
    WORD focusId = 0; // the control that gets the focus (0: the first tab stop)
    bool closeAllowed = true; // false removes Close from the system menu
    Placement placement = Placement::Parent;
    int beepType = NoBeep; // else the MessageBeep type played when the box opens

    // The last size request of the message control (EN_REQUESTRESIZE).
    RECT RequestedRect() const;

protected:
    // Fills the dialog's item list: the icon (unless named with an empty name), the message, the buttons,
    // the check box when shown.
    virtual void CreateItems();
    void PrepareTemplate() override { CreateItems(); }
    void PrepareTemplateLate() override { CreateItems(); }
    INT_PTR OnMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Layout(HWND dialog);
    SIZE FitText(HWND textControl, int largestWidth);
    int RequestedHeight(HWND textControl);
    INT_PTR OnCommand(HWND dialog, WORD id, HWND control);
    bool IsCloseEnabled(HWND dialog) const;
    void End(HWND dialog, int id);

    mutable ReentrantLock m_requestLock;
    RECT m_requestedRect{};
};
