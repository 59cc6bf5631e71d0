#pragma once
// What a dialog template and an item template both describe: styles, position and size (dialog units).
#include <windows.h>
#include <cstdint>

class TmplFrame
{
public:
    void SetStyle(DWORD style) { m_style = style; }
    void SetExStyle(DWORD exStyle) { m_exStyle = exStyle; }
    void SetPos(int16_t x, int16_t y)
    {
        m_x = x;
        m_y = y;
    }
    void SetSize(int16_t cx, int16_t cy)
    {
        m_cx = cx;
        m_cy = cy;
    }

    DWORD Style() const { return m_style; }
    DWORD ExStyle() const { return m_exStyle; }
    int16_t X() const { return m_x; }
    int16_t Y() const { return m_y; }
    int16_t Cx() const { return m_cx; }
    int16_t Cy() const { return m_cy; }

protected:
    DWORD m_style = 0;
    DWORD m_exStyle = 0;
    int16_t m_x = 0, m_y = 0, m_cx = 0, m_cy = 0;
};
