#pragma once
// The items of a message box (MsgBox.h). Their positions come from the box's layout.
#include <string>

#include "ui/DlgItemTmpl.h"

// A push button: the user chooses style, size, id and text.
class MsgBoxBtn : public TNoPosTmpl<DlgBtnTmpl>
{
public:
    static constexpr DWORD PushStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    MsgBoxBtn() = default;
    MsgBoxBtn(WORD id, std::wstring text, int16_t cx, int16_t cy, DWORD style = PushStyle);
};

// The icon; sized by the icon itself. Constructed on its own it carries the warning icon.
class MsgBoxStc : public TNoPosTmpl<TNoSizeTmpl<DlgStcTmpl>>
{
public:
    static constexpr WORD ItemId = 254;
    static constexpr DWORD IconStyle = WS_CHILD | WS_VISIBLE | SS_ICON;
    static constexpr WORD WarningIcon = 32515; // IDI_WARNING
    // The warning icon.
    MsgBoxStc();
    // An icon by ordinal (such as IDI_INFORMATION) or none (named with an empty name).
    explicit MsgBoxStc(WORD iconOrdinal);
    static MsgBoxStc None();

private:
    struct NoIcon
    {};
    explicit MsgBoxStc(NoIcon);
};

// The message: plain text or RTF (RichText.h), shown in a read-only rich edit.
class MsgBoxRchEdt2 : public TNoPosTmpl<TNoSizeTmpl<DlgRchEdt2Tmpl>>
{
public:
    static constexpr WORD ItemId = 255;
    static constexpr DWORD ViewStyle = WS_CHILD | WS_VISIBLE | ES_READONLY | ES_MULTILINE;
    explicit MsgBoxRchEdt2(std::wstring message = {});
};

// "Don't show this dialog again".
class MsgBoxChkBx : public TNoPosTmpl<TNoSizeTmpl<DlgBtnTmpl>>
{
public:
    static constexpr WORD ItemId = 253;
    static constexpr DWORD CheckStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_NOTIFY | BS_AUTOCHECKBOX;
    static constexpr const wchar_t* Text = L"Don't show this dialog again";
    MsgBoxChkBx();
};
