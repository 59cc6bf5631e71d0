#pragma once
// In-memory dialog templates: the classic DLGTEMPLATE image (not DLGTEMPLATEEX) of a dialog and its items.
#include <windows.h>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/DlgItemTmpl.h"

// Abstract base of dialog templates.
class DlgTmplBase
{
public:
    virtual ~DlgTmplBase() = 0;
};

// A complete dialog description. The dialog never has a menu or a window class of its own here: the
// template carries "none" for both unless an ordinal is set.
class DlgTmpl : public DlgTmplBase, public TmplFrame
{
public:
    static constexpr WORD FontPointSize = 8;
    static constexpr size_t MaxItems = 65535;

    DlgTmpl() = default;
    DlgTmpl(const DlgTmpl&) = default;
    DlgTmpl& operator=(const DlgTmpl&) = default;
    ~DlgTmpl() override = default;

    void SetTitle(std::wstring title) { m_title = std::move(title); }
    void SetMenuOrdinal(WORD ordinal)
    {
        m_menuIsOrdinal = true;
        m_menuOrdinal = ordinal;
    }
    void SetClassOrdinal(WORD ordinal)
    {
        m_classIsOrdinal = true;
        m_classOrdinal = ordinal;
    }
    // 8 points of faceName; adds DS_SETFONT to the style (in the image DS_SETFONT follows SetFont,
    // whatever SetStyle gave).
    void SetFont(std::wstring faceName);

    const std::wstring& Title() const { return m_title; }
    bool HasFont() const { return m_hasFont && m_fontNameSet; }
    WORD PointSize() const { return m_pointSize; }
    const std::wstring& FaceName() const { return m_faceName; }
    WORD ItemCount() const { return m_itemCount; }
    const std::vector<DlgItemTmpl>& Items() const { return m_items; }

    // Appends a copy of item (at most MaxItems; more fail an assertion).
    void AddItem(const DlgItemTmpl& item);
    void ClearItems();

    // The template image, ready for DialogBoxIndirectParamW. Freed buffers are wiped by the global
    // operator delete (foundation/WipingDelete.cpp).
    std::vector<BYTE> Build() const;

private:
    bool m_menuIsOrdinal = false;
    bool m_menuIsName = false;
    bool m_classIsOrdinal = false;
    bool m_classIsName = false;
    bool m_hasFont = false;
    bool m_fontNameSet = false;
    WORD m_itemCount = 0;
    WORD m_menuOrdinal = 0;
    WORD m_classOrdinal = 0;
    std::wstring m_title;
    WORD m_pointSize = 0;
    std::wstring m_faceName;
    std::vector<DlgItemTmpl> m_items;
};
