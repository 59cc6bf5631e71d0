#include "ui/DlgItemTmpl.h"

#include "winsys/RichEditDll.h"
#include "ui/TemplateWriter.h"

DlgItemTmplBase::~DlgItemTmplBase() = default;

std::vector<BYTE> DlgItemTmpl::Image() const
{
    TemplateWriter out;
    out.Dword(m_style);
    out.Dword(m_exStyle);
    out.Short(m_x);
    out.Short(m_y);
    out.Short(m_cx);
    out.Short(m_cy);
    out.Word(m_id);
    if (m_classIsName)
        out.String(m_className);
    else
        out.Ordinal(m_classAtom);
    if (m_titleIsName)
        out.String(m_title);
    else
        out.Ordinal(m_titleOrdinal);
    // The length word gives the number of data bytes after it. The dialog manager skips the data a word at
    // a time, so odd data gets a zero byte more; data the length word cannot express is left out with the
    // length 0 (bytes after a length of 0 would be read as the next item).
    const size_t dataSize = m_creationData.size();
    const size_t paddedSize = dataSize + dataSize % 2;
    if (paddedSize > MaxCreationData)
        out.Word(0);
    else
    {
        out.Word(static_cast<WORD>(paddedSize));
        out.Bytes(m_creationData.data(), dataSize);
        if (paddedSize != dataSize)
            out.Byte(0);
    }
    return out.Take();
}

DlgRchEdt2Tmpl::DlgRchEdt2Tmpl()
{
    Ravix::LoadRichEditDll();
    SetClassName(ClassName);
}
