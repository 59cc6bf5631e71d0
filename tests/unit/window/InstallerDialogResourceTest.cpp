// Dialog 103 as the built installer carries it: the window's frame, and every control with its class,
// style, extended style, place, text, in tab order.
// Dialog 103 is an external interface: when this test and package/ disagree, the resource script is wrong.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "package/ResourceIds.h"
#include "testsupport/TestEnv.h"

namespace {

// One dialog item. A class or text stored as an ordinal is held as "#" and its decimal number.
struct Control
{
    DWORD id;
    std::wstring className;
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
    std::wstring text;
};

struct Dialog
{
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::wstring caption;
    WORD pointSize = 0;
    WORD weight = 0;
    BYTE italic = 0;
    BYTE charset = 0;
    std::wstring face;
    std::vector<Control> controls;
};

// Reads the DLGTEMPLATEEX image.
class Reader
{
public:
    // Borrows the data and knows no end, so the calls must follow the template's layout field by
    // field, and the resource must stay loaded meanwhile.
    explicit Reader(const BYTE* data) : p_(data) {}
    template <class T> T Take()
    {
        T value;
        // Copying the bytes lets a field be read at an address that is not aligned for T.
        memcpy(&value, p_, sizeof(T));
        p_ += sizeof(T);
        return value;
    }
    std::wstring String()
    {
        std::wstring text;
        // The terminating zero is consumed but not stored, which leaves p_ on the field after the
        // string. A lone zero word gives an empty string.
        for (wchar_t c; (c = Take<wchar_t>()) != 0;)
            text += c;
        return text;
    }
    // A class or title: an ordinal (0xFFFF, n) or a string.
    std::wstring NameOrOrdinal()
    {
        // Looks at the first word without moving on, because in a string it is already the first
        // character. The words 0xFFFF, 0x0080 give "#128".
        WORD first;
        memcpy(&first, p_, sizeof first);
        if (first == 0xFFFF)
        {
            p_ += 2;
            return L"#" + std::to_wstring(Take<WORD>());
        }
        return String();
    }
    void AlignTo(const BYTE* base, size_t alignment)
    {
        // Alignment counts from the start of the template, not from address zero: offset 58 moves
        // on to 60 for an alignment of 4, and offset 60 stays.
        while ((p_ - base) % alignment)
            ++p_;
    }
    void Skip(size_t bytes) { p_ += bytes; }

private:
    const BYTE* p_;
};

Dialog ReadInstallerDialog()
{
    const std::wstring installer = testsupport::TestEnv::InstallerPath();
    // Loaded as data, the installer is mapped for its resources and none of its code runs.
    HMODULE module = LoadLibraryExW(installer.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module)
        throw std::runtime_error("cannot load the installer as data");
    // RT_DIALOG is a narrow pointer in a build without UNICODE, hence the cast for the wide
    // function.
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(IDD_INSTALLER), reinterpret_cast<LPCWSTR>(RT_DIALOG));
    if (!found)
        throw std::runtime_error("no dialog 103");
    // The pointer leads into the loaded module, so everything must be copied into dialog before
    // FreeLibrary.
    const BYTE* base = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    Reader reader(base);
    Dialog dialog;
    // EXPECT rather than ASSERT, since a fatal assertion cannot return from a function that has a
    // result.
    EXPECT_EQ(reader.Take<WORD>(), 1); // dlgVer
    EXPECT_EQ(reader.Take<WORD>(), 0xFFFF); // signature: DLGTEMPLATEEX
    reader.Take<DWORD>(); // help id
    dialog.exStyle = reader.Take<DWORD>();
    dialog.style = reader.Take<DWORD>();
    const WORD items = reader.Take<WORD>();
    dialog.x = reader.Take<short>();
    dialog.y = reader.Take<short>();
    dialog.cx = reader.Take<short>();
    dialog.cy = reader.Take<short>();
    EXPECT_EQ(reader.NameOrOrdinal(), L""); // no menu
    EXPECT_EQ(reader.NameOrOrdinal(), L""); // the standard dialog class
    dialog.caption = reader.String();
    // The font fields, from here to the face name, are in the template only when its style has
    // DS_SETFONT. The style expected below, 0x92CD0048, includes that bit (0x40).
    dialog.pointSize = reader.Take<WORD>();
    dialog.weight = reader.Take<WORD>();
    dialog.italic = reader.Take<BYTE>();
    dialog.charset = reader.Take<BYTE>();
    dialog.face = reader.String();
    for (WORD i = 0; i < items; ++i)
    {
        // Every item starts on a DWORD boundary, but the strings before it can end on any WORD.
        // Without this step the fields of the next item would be read two bytes off.
        reader.AlignTo(base, 4);
        Control control;
        reader.Take<DWORD>(); // help id
        control.exStyle = reader.Take<DWORD>();
        control.style = reader.Take<DWORD>();
        control.x = reader.Take<short>();
        control.y = reader.Take<short>();
        control.cx = reader.Take<short>();
        control.cy = reader.Take<short>();
        control.id = reader.Take<DWORD>();
        control.className = reader.NameOrOrdinal();
        control.text = reader.NameOrOrdinal();
        // The argument is read first: it takes the WORD with the size of the creation data, and
        // Skip then passes over that many bytes. A size of 0 moves on by the WORD alone.
        reader.Skip(reader.Take<WORD>());
        dialog.controls.push_back(control);
    }
    FreeLibrary(module);
    return dialog;
}

// Window class names do not depend on letter case (the resource compiler writes them in capitals).
std::wstring Upper(std::wstring text)
{
    CharUpperBuffW(text.data(), DWORD(text.size()));
    return text;
}

std::string Describe(const Control& c)
{
    char text[512];
    // One line with all the fields lets a single comparison show the whole control when it fails.
    // The temporary returned by Upper lives until snprintf has returned, so its c_str() stays
    // valid.
    snprintf(text, sizeof text, "%lu %ls style %08lX ex %08lX at %d,%d %dx%d \"%ls\"", c.id, Upper(c.className).c_str(),
             c.style, c.exStyle, c.x, c.y, c.cx, c.cy, c.text.c_str());
    return text;
}

TEST(InstallerDialogResource, IsTheResizableWindowWithItsFont)
{
    const Dialog dialog = ReadInstallerDialog();
    EXPECT_EQ(dialog.style, 0x92CD0048u);
    EXPECT_EQ(dialog.exStyle, 0x00040000u);
    EXPECT_EQ(dialog.x, 0);
    EXPECT_EQ(dialog.y, 0);
    EXPECT_EQ(dialog.cx, 289);
    EXPECT_EQ(dialog.cy, 262);
    EXPECT_EQ(dialog.caption, L"Tandrel SSH Server Installer");
    EXPECT_EQ(dialog.pointSize, 8);
    EXPECT_EQ(dialog.weight, 0);
    EXPECT_EQ(dialog.italic, 0);
    EXPECT_EQ(dialog.charset, 1);
    EXPECT_EQ(dialog.face, L"MS Shell Dlg");
}

TEST(InstallerDialogResource, HoldsTheControlsInTabOrder)
{
    // Classes by name as the table gives them; the resource compiler may store the predefined ones as
    // atoms (Button 0x80, Edit 0x81, Static 0x82).
    auto cls = [](const wchar_t* name) { return std::wstring(name); };
    // The order of the items is the tab order and also forms the radio groups, each running from a
    // control with WS_GROUP (0x20000) up to the next one. 1014 therefore comes right after 1013,
    // although the list 1012 lies between them on the screen (y 134, 149, 162).
    const std::vector<Control> expected = {
        {1006, cls(L"Static"), 0x50010200, 0, 7, 5, 91, 10, L"What's in the package"},
        {1002, cls(L"Static"), 0x50010300, 0x1000, 152, 5, 130, 10, L"Visit the Tandrel SSH Server web page"},
        {1011, cls(L"Static"), 0x50000010, 0, 1, 18, 287, 1, L""},
        {1003, cls(L"RichEdit20W"), 0x50210804, 0x20000, 7, 23, 275, 88, L"EULA"},
        {1004, cls(L"Button"), 0x50030003, 0, 7, 116, 275, 10,
         L"I agree to accept all the terms of this License Agreement"},
        {1007, cls(L"Static"), 0x50000010, 0, 1, 129, 287, 1, L""},
        {1013, cls(L"Button"), 0x50030009, 0, 7, 134, 275, 12,
         L"Upgrade or replace existing Tandrel SSH Server (Halvern) site:"},
        {1014, cls(L"Button"), 0x50000009, 0, 7, 162, 275, 12, L"Install new Tandrel SSH Server site:"},
        {1012, cls(L"SysListView32"), 0x5003C00D, 0x4000, 21, 149, 261, 12, L"List1"},
        {1015, cls(L"Button"), 0x50030009, 0, 21, 174, 153, 12, L"Install new default site (Tandrel SSH Server)"},
        {1016, cls(L"Button"), 0x50000009, 0, 21, 186, 92, 12, L"Install new named site:"},
        {1009, cls(L"Static"), 0x50000202, 0, 112, 186, 68, 12, L"Tandrel SSH Server -"},
        {1017, cls(L"Edit"), 0x50830080, 0, 182, 186, 100, 12, L""},
        {1005, cls(L"Static"), 0x50030200, 0, 7, 203, 36, 12, L"Location:"},
        {1001, cls(L"Edit"), 0x50830080, 0, 50, 203, 232, 12, L""},
        {1010, cls(L"Button"), 0x50010003, 0, 7, 220, 275, 10, L"Run Tandrel SSH Server Control Panel when done"},
        {1008, cls(L"Static"), 0x50000010, 0, 1, 234, 287, 1, L""},
        {1, cls(L"Button"), 0x50010001, 0, 82, 242, 60, 14, L"Install"},
        {2, cls(L"Button"), 0x50010000, 0, 147, 242, 60, 14, L"Cancel"},
    };
    std::vector<Control> actual = ReadInstallerDialog().controls;
    for (Control& control : actual)
    {
        // Reader writes atoms in decimal, so Button, 0x80, arrives as "#128". A class stored by
        // name passes unchanged, and Describe evens out its letter case.
        if (control.className == L"#128")
            control.className = L"Button";
        else if (control.className == L"#129")
            control.className = L"Edit";
        else if (control.className == L"#130")
            control.className = L"Static";
    }
    // Fatal, because the loop indexes both lists with the length of expected.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(Describe(actual[i]), Describe(expected[i])) << "item " << i;
}

} // namespace
