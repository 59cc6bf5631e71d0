#pragma once
// A static text control turned into a hyperlink: underlined blue text, hand cursor over the text, a
// tooltip, the focus frame, activation by a click or the space bar.
//
//   AttachSubWnd(GetDlgItem(dialog, IDC_LINK), new SubWnd_HyperLink(L"https://example.com/"));
//   AttachSubWnd(GetDlgItem(dialog, IDC_MORE), new SubWnd_HyperLink(L"Show the list", L""));
//
// A link with a URL opens it (OpenUrl); a link without one sends WM_COMMAND (wParam = its id, lParam =
// the control) to its parent. Either way it then shows as visited.
#include <windows.h>
#include <string>

#include "ui/SubWnd.h"

class SubWnd_HyperLink : public SubWnd
{
public:
    static constexpr COLORREF LinkBlue = 0x00FF0000;

    // The text is both the tooltip and the URL.
    explicit SubWnd_HyperLink(std::wstring tooltipAndUrl);
    SubWnd_HyperLink(std::wstring tooltipText, std::wstring url);
    ~SubWnd_HyperLink() override;

    // What a click on the text or the space bar does.
    void Activate(HWND window);

    bool IsHot() const { return m_hot; }
    bool IsVisited() const { return m_visited; }
    bool IsPressed() const { return m_pressed; }
    bool IsFocused() const { return m_focused; }
    // Where the text was drawn last, in client coordinates (the area that reacts to the mouse).
    const RECT& TextRect() const { return m_textRect; }
    HWND Tooltip() const { return m_tooltip; }

    void OnAttach(HWND window) override;
    LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Paint(HWND window);
    bool UpdateHot(HWND window, POINT point);
    void ActivateTooltip(bool active);
    void SuppressTooltip();

    HWND m_tooltip = nullptr;
    bool m_tooltipAdded = false;
    COLORREF m_normalColor = LinkBlue;
    COLORREF m_hotColor = LinkBlue;
    COLORREF m_visitedColor = LinkBlue;
    bool m_hot = false;
    bool m_visited = false;
    bool m_pressed = false;
    bool m_focused = false;
    bool m_tooltipSuppressed = false;
    RECT m_textRect{};
    HCURSOR m_handCursor;
    HCURSOR m_arrowCursor;
    std::wstring m_tooltipText;
    std::wstring m_url;
};
