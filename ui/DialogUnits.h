#pragma once
// Dialog units of one dialog window converted to pixels (MapDialogRect).
#include <windows.h>

class DialogUnits
{
public:
    explicit DialogUnits(HWND dialog) : m_dialog(dialog) {}

    // Pixels of n horizontal / vertical dialog units.
    int X(int n) const;
    int Y(int n) const;

private:
    HWND m_dialog;
};
