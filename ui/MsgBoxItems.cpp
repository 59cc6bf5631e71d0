/*
 * Constructors that give each message box item its style, id, size and title.
 */
#include "ui/MsgBoxItems.h"

MsgBoxBtn::MsgBoxBtn(WORD id, std::wstring text, int16_t cx, int16_t cy, DWORD style)
{
    SetId(id);
    SetTitle(std::move(text));
    SetSize(cx, cy);
    SetStyle(style);
}

MsgBoxStc::MsgBoxStc() : MsgBoxStc(WarningIcon) {}

MsgBoxStc::MsgBoxStc(WORD iconOrdinal) : MsgBoxStc(NoIcon{})
{
    SetTitleOrdinal(iconOrdinal);
}

// The common base of the icon constructors: an empty name means no icon, and the ordinal
// constructor replaces it afterwards. MsgBox tests for that empty name.
MsgBoxStc::MsgBoxStc(NoIcon)
{
    SetStyle(IconStyle);
    SetId(ItemId);
    SetTitle({});
}

MsgBoxStc MsgBoxStc::None()
{
    return MsgBoxStc(NoIcon{});
}

MsgBoxRchEdt2::MsgBoxRchEdt2(std::wstring message)
{
    SetExStyle(WS_EX_TRANSPARENT);
    SetStyle(ViewStyle);
    SetSize(8, 8);
    SetId(ItemId);
    SetTitle(std::move(message));
}

MsgBoxChkBx::MsgBoxChkBx()
{
    SetStyle(CheckStyle);
    SetSize(110, 8);
    SetId(ItemId);
    SetTitle(Text);
}
