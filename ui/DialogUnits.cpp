/*
 * Converts through a RECT because MapDialogRect scales horizontal and vertical units by different
 * factors.
 */
#include "ui/DialogUnits.h"

int DialogUnits::X(int n) const
{
    RECT rect{n, 0, 0, 0};
    MapDialogRect(m_dialog, &rect);
    return rect.left;
}

int DialogUnits::Y(int n) const
{
    RECT rect{0, n, 0, 0};
    MapDialogRect(m_dialog, &rect);
    return rect.top;
}
