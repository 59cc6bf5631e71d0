#pragma once
// In-memory dialog item templates: one control of a dialog built without a resource.
#include <windows.h>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/TmplFrame.h"
#include "ui/TmplRestrictions.h"

// Abstract base of item templates.
class DlgItemTmplBase
{
public:
    virtual ~DlgItemTmplBase() = 0;
};

// A complete item description: the DLGITEMTEMPLATE fields, the class, the title and the creation data.
// Positions and sizes are in dialog units. Items are copyable; a dialog keeps its own copies.
class DlgItemTmpl : public DlgItemTmplBase, public TmplFrame
{
public:
    DlgItemTmpl() = default;
    DlgItemTmpl(const DlgItemTmpl&) = default;
    DlgItemTmpl& operator=(const DlgItemTmpl&) = default;
    ~DlgItemTmpl() override = default;

    void SetId(WORD id) { m_id = id; }
    // The window class as a name ("RichEdit20W") or a predefined atom (0x0080 Button, 0x0082 Static).
    void SetClassName(std::wstring name)
    {
        m_classIsName = true;
        m_className = std::move(name);
    }
    void SetClassAtom(WORD atom)
    {
        m_classIsName = false;
        m_classAtom = atom;
    }
    // The title as text, or as an ordinal (such as an icon resource of a static control).
    void SetTitle(std::wstring title)
    {
        m_titleIsName = true;
        m_title = std::move(title);
    }
    void SetTitleOrdinal(WORD ordinal)
    {
        m_titleIsName = false;
        m_titleOrdinal = ordinal;
    }
    // The most creation data the length word describes (data of odd length is one zero byte longer).
    static constexpr size_t MaxCreationData = 0xFFFE;
    // Passed to the control with WM_CREATE (lpCreateParams points to the length word before the data);
    // data of odd length gets a zero byte more; longer than MaxCreationData: left out (length 0).
    void SetCreationData(std::vector<BYTE> data) { m_creationData = std::move(data); }

    WORD Id() const { return m_id; }
    bool ClassIsName() const { return m_classIsName; }
    const std::wstring& ClassName() const { return m_className; }
    WORD ClassAtom() const { return m_classAtom; }
    bool TitleIsName() const { return m_titleIsName; }
    const std::wstring& Title() const { return m_title; }
    WORD TitleOrdinal() const { return m_titleOrdinal; }
    const std::vector<BYTE>& CreationData() const { return m_creationData; }

    // The item's image after its alignment padding: header, class, title, creation data.
    std::vector<BYTE> Image() const;

private:
    bool m_classIsName = true;
    bool m_titleIsName = true;
    WORD m_id = 0;
    std::wstring m_className;
    WORD m_classAtom = 0;
    std::wstring m_title;
    WORD m_titleOrdinal = 0;
    std::vector<BYTE> m_creationData;
};

namespace DlgItemClassAtom {
constexpr WORD Button = 0x0080;
constexpr WORD Static = 0x0082;
} // namespace DlgItemClassAtom

class DlgBtnTmpl : public TNoClassTmpl<DlgItemTmpl>
{
public:
    DlgBtnTmpl() { SetClassAtom(DlgItemClassAtom::Button); }
};

class DlgStcTmpl : public TNoClassTmpl<DlgItemTmpl>
{
public:
    DlgStcTmpl() { SetClassAtom(DlgItemClassAtom::Static); }
};

// A rich-edit control. Constructing the first one loads the rich-edit library (from the system folder);
// it stays loaded until the process ends. Raises SystemError when the library cannot be loaded.
class DlgRchEdt2Tmpl : public TNoClassTmpl<DlgItemTmpl>
{
public:
    static constexpr const wchar_t* ClassName = L"RichEdit20W";
    DlgRchEdt2Tmpl();
};
