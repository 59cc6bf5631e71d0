/*
 * Collects a dialog's fields and items and serialises them into one contiguous DLGTEMPLATE image.
 * Build writes the header, takes each item's own image, adds up the sizes with padding and then
 * copies everything into a single buffer. It leaves the object unchanged, so it can be called
 * again.
 */
#include "ui/DlgTmpl.h"

#include <cstring>

#include "foundation/Assert.h"
#include "ui/TemplateWriter.h"

DlgTmplBase::~DlgTmplBase() = default;

void DlgTmpl::SetFont(std::wstring faceName)
{
    m_pointSize = FontPointSize;
    m_hasFont = m_fontNameSet = true;
    m_faceName = std::move(faceName);
    m_style |= DS_SETFONT;
}

void DlgTmpl::AddItem(const DlgItemTmpl& item)
{
    TN_ASSERT(m_items.size() < MaxItems);
    m_items.push_back(item);
    m_itemCount = static_cast<WORD>(m_items.size());
}

void DlgTmpl::ClearItems()
{
    m_items.clear();
    m_itemCount = 0;
}

std::vector<BYTE> DlgTmpl::Build() const
{
    TemplateWriter header;
    // The dialog manager expects a point size and face name exactly when DS_SETFONT is set, so the
    // bit must agree with the font block written below.
    header.Dword(HasFont() ? (m_style | DS_SETFONT) : (m_style & ~DWORD(DS_SETFONT)));
    header.Dword(m_exStyle);
    header.Word(m_itemCount);
    header.Short(m_x);
    header.Short(m_y);
    header.Short(m_cx);
    header.Short(m_cy);
    if (m_menuIsOrdinal)
        header.Ordinal(m_menuOrdinal);
    else
        header.Word(0);
    if (m_classIsOrdinal)
        header.Ordinal(m_classOrdinal);
    else
        header.Word(0);
    header.String(m_title);
    if (HasFont())
    {
        header.Word(m_pointSize);
        header.String(m_faceName);
    }
    std::vector<BYTE> head = header.Take();

    // Each item serialised once; every item starts on a multiple of 4.
    std::vector<std::vector<BYTE>> items;
    std::vector<size_t> padding;
    items.reserve(m_items.size());
    size_t total = head.size();
    for (const DlgItemTmpl& item : m_items)
    {
        // A total of 30 needs (4 - 2) % 4 = 2 bytes; for 32 the outer remainder turns 4 into 0.
        padding.push_back((4 - total % 4) % 4);
        items.push_back(item.Image());
        total += padding.back() + items.back().size();
    }

    // Zero-filled, so the padding skipped below stays zero.
    std::vector<BYTE> image(total, 0);
    size_t at = 0;
    std::memcpy(image.data(), head.data(), head.size());
    at += head.size();
    for (size_t i = 0; i < items.size(); ++i)
    {
        at += padding[i];
        std::memcpy(image.data() + at, items[i].data(), items[i].size());
        at += items[i].size();
    }
    return image;
}
