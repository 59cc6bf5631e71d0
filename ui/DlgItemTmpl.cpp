#include "ui/DlgItemTmpl.h"

#include "ui/TemplateWriter.h"
#include "winsys/SystemDlls.h"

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
    const size_t dataSize = m_creationData.size();
    out.Word(dataSize > 0xFFFF ? 0 : static_cast<WORD>(dataSize));
    out.Bytes(m_creationData.data(), dataSize);
    return out.Take();
}

DlgRchEdt2Tmpl::DlgRchEdt2Tmpl()
{
    Ravix::LoadRichEditDll();
    SetClassName(ClassName);
}
