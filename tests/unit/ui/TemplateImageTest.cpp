// The in-memory template image, byte for byte, and that the dialog manager reads it as meant.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <vector>

#include "foundation/Assert.h"
#include "ui/DlgBox.h"
#include "ui/DlgTmpl.h"

namespace {

using Bytes = std::vector<BYTE>;

void PutWord(Bytes& out, WORD value)
{
    out.insert(out.end(), {BYTE(value & 0xFF), BYTE(value >> 8)});
}
// The low word goes first, and PutWord puts the low byte of each word first: 0x12345678 becomes 78
// 56 34 12.
void PutDword(Bytes& out, DWORD value)
{
    PutWord(out, WORD(value & 0xFFFF));
    PutWord(out, WORD(value >> 16));
}
// One word per UTF-16 unit and a closing zero word, so an empty text is a single zero word, the
// same as the image's mark for no menu or the standard class.
void PutString(Bytes& out, const wchar_t* text)
{
    for (; *text; ++text)
        PutWord(out, *text);
    PutWord(out, 0);
}

WORD WordAt(const Bytes& image, size_t offset)
{
    return WORD(image[offset] | (image[offset + 1] << 8));
}
DWORD DwordAt(const Bytes& image, size_t offset)
{
    return WordAt(image, offset) | (DWORD(WordAt(image, offset + 2)) << 16);
}

TEST(TemplateImage, DialogWithFontAndTwoItemsByteForByte)
{
    DlgTmpl dialog;
    dialog.SetStyle(WS_POPUP | WS_CAPTION);
    dialog.SetExStyle(WS_EX_TOPMOST);
    dialog.SetPos(1, 2);
    dialog.SetSize(100, 50);
    dialog.SetTitle(L"Ab");
    dialog.SetFont(L"F");
    DlgItemTmpl named;
    named.SetStyle(WS_CHILD | WS_VISIBLE);
    named.SetPos(-3, 4);
    named.SetSize(30, 10);
    named.SetId(7);
    named.SetClassName(L"C");
    named.SetTitle(L"t");
    named.SetCreationData({0x11, 0x22, 0x33});
    dialog.AddItem(named);
    DlgStcTmpl icon;
    icon.SetStyle(SS_ICON);
    icon.SetId(0xFFFE);
    icon.SetTitleOrdinal(32515);
    dialog.AddItem(icon);

    Bytes expected;
    PutDword(expected, WS_POPUP | WS_CAPTION | DS_SETFONT);
    PutDword(expected, WS_EX_TOPMOST);
    PutWord(expected, 2); // items
    for (WORD value : {1, 2, 100, 50})
        PutWord(expected, value);
    PutWord(expected, 0); // no menu
    PutWord(expected, 0); // standard class
    PutString(expected, L"Ab");
    // The point size: SetFont got a face name and no size, so 8 is what is used in that case.
    PutWord(expected, 8);
    PutString(expected, L"F");
    // 4 + 4 for the styles, 2 for the count, 8 for position and size, 2 + 2 for menu and class, 6
    // for the caption, 2 for the point size and 4 for the face name make 34.
    ASSERT_EQ(expected.size(), 34u);
    expected.insert(expected.end(), {0, 0}); // to 36
    PutDword(expected, WS_CHILD | WS_VISIBLE);
    PutDword(expected, 0);
    for (WORD value : {WORD(-3), WORD(4), WORD(30), WORD(10), WORD(7)})
        PutWord(expected, value);
    PutString(expected, L"C");
    PutString(expected, L"t");
    PutWord(expected, 4); // odd data gets a zero byte more
    expected.insert(expected.end(), {0x11, 0x22, 0x33, 0x00});
    // From 36 the item takes 8 + 10 + 4 + 4 + 2 + 4 = 32 bytes. 68 is a multiple of 4, so the next
    // item follows without padding.
    ASSERT_EQ(expected.size(), 68u);
    PutDword(expected, SS_ICON);
    PutDword(expected, 0);
    for (WORD value : {0, 0, 0, 0, 0xFFFE})
        PutWord(expected, value);
    // 0xFFFF says that an ordinal follows in place of a string. It is used twice here, for the
    // predefined static class 0x0082 and for the icon given as the title.
    PutWord(expected, 0xFFFF);
    PutWord(expected, 0x0082);
    PutWord(expected, 0xFFFF);
    PutWord(expected, 32515);
    PutWord(expected, 0);

    EXPECT_EQ(dialog.Build(), expected);
}

// The header without a font is 24 bytes plus 2 per caption character: an empty caption leaves the first
// item on a multiple of 4, a one-character caption needs two bytes of padding.
TEST(TemplateImage, ItemsStartOnMultiplesOfFour)
{
    const struct
    {
        const wchar_t* caption;
        size_t headerSize;
        size_t itemOffset;
    } cases[] = {{L"", 24, 24}, {L"x", 26, 28}, {L"xyz", 30, 32}, {L"wxyz", 32, 32}};
    for (const auto& c : cases)
    {
        DlgTmpl dialog;
        dialog.SetTitle(c.caption);
        DlgBtnTmpl button;
        // Four different nonzero bytes, so a wrong offset or padding read as the style cannot
        // match by chance.
        button.SetStyle(0x12345678);
        dialog.AddItem(button);
        dialog.AddItem(button);
        const Bytes image = dialog.Build();
        SCOPED_TRACE(testing::Message() << "caption length " << wcslen(c.caption));
        for (size_t pad = c.headerSize; pad < c.itemOffset; ++pad)
            EXPECT_EQ(image[pad], 0) << pad;
        EXPECT_EQ(DwordAt(image, c.itemOffset), 0x12345678u);
        // An item of a button without title or data is 18 + 4 + 2 + 2 = 26 bytes: the second needs 2.
        const size_t second = c.itemOffset + 28;
        EXPECT_EQ(WordAt(image, second - 2), 0);
        EXPECT_EQ(DwordAt(image, second), 0x12345678u);
        EXPECT_EQ(image.size(), second + 26);
    }
}

// DS_SETFONT tells the dialog manager that a point size and a face name follow the caption. A bit
// that disagreed with the data would make it take item bytes for a font, or a font for an item.
TEST(TemplateImage, SetFontStyleFollowsTheFontNotTheStyleField)
{
    DlgTmpl withFont;
    withFont.SetFont(L"MS Shell Dlg 2");
    withFont.SetStyle(WS_POPUP); // set after the font, without DS_SETFONT
    EXPECT_EQ(DwordAt(withFont.Build(), 0), DWORD(WS_POPUP | DS_SETFONT));

    DlgTmpl withoutFont;
    withoutFont.SetStyle(WS_POPUP | DS_SETFONT);
    const Bytes image = withoutFont.Build();
    EXPECT_EQ(DwordAt(image, 0), DWORD(WS_POPUP));
    EXPECT_EQ(image.size(), 24u); // no point size, no face name
}

TEST(TemplateImage, MenuAndClassOrdinals)
{
    DlgTmpl dialog;
    dialog.SetMenuOrdinal(101);
    dialog.SetClassOrdinal(202);
    const Bytes image = dialog.Build();
    // The menu field begins after 4 + 4 + 2 + 8 = 18 bytes. An ordinal takes two words, the 0xFFFF
    // mark and the number, so the class moves from 20 to 22 and the caption to 26.
    EXPECT_EQ(WordAt(image, 18), 0xFFFF);
    EXPECT_EQ(WordAt(image, 20), 101);
    EXPECT_EQ(WordAt(image, 22), 0xFFFF);
    EXPECT_EQ(WordAt(image, 24), 202);
    EXPECT_EQ(WordAt(image, 26), 0); // empty caption
}

TEST(TemplateImage, CreationDataIsEvenAndWhatTheLengthWordCannotExpressIsLeftOutWithLengthZero)
{
    // Odd sizes are rounded up to the next even one, so 65533 gives 65534. For 65535 that would be
    // 65536, which a WORD cannot hold; from there on the data is dropped whole, not cut short.
    const struct
    {
        size_t size;
        WORD lengthWord;
        size_t dataWritten;
    } cases[] = {{0, 0, 0},     {1, 2, 2},     {2, 2, 2},     {65533, 65534, 65534}, {65534, 65534, 65534},
                 {65535, 0, 0}, {65536, 0, 0}, {100000, 0, 0}};
    for (const auto& c : cases)
    {
        DlgItemTmpl item;
        item.SetCreationData(Bytes(c.size, 0xAB));
        const Bytes image = item.Image();
        SCOPED_TRACE(c.size);
        // Header 18, empty class 2, empty title 2: the length word at 22.
        ASSERT_EQ(image.size(), 24 + c.dataWritten);
        EXPECT_EQ(WordAt(image, 22), c.lengthWord);
    }
}

TEST(TemplateImage, MoreThan65535ItemsFailAnAssertion)
{
    DlgTmpl dialog;
    const DlgBtnTmpl button;
    for (size_t i = 0; i < DlgTmpl::MaxItems; ++i)
        dialog.AddItem(button);
    EXPECT_EQ(dialog.ItemCount(), 65535);
    EXPECT_THROW(dialog.AddItem(button), StrAssertionFailed);
    EXPECT_EQ(dialog.ItemCount(), 65535);
}

// The dialog manager creates what the image describes: a control of a registered class receives its
// creation data, and the item after it is read correctly, for data of 1 to 8 bytes.
struct CreationRecord
{
    std::vector<Bytes> received;
};
// A window procedure has no argument through which the test could pass its record. This must point
// to a live record while controls of the class are created, so the test sets it before Run and
// clears it after.
CreationRecord* g_record = nullptr;

LRESULT CALLBACK DataControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE)
    {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        const auto* data = static_cast<const BYTE*>(create->lpCreateParams);
        Bytes received;
        if (data)
        {
            // The creation data starts with its length word, which does not count itself. Reading
            // it byte by byte works at any alignment.
            const WORD length = WORD(data[0] | (data[1] << 8));
            received.assign(data + 2, data + 2 + length);
            // Three bytes 102, 103, 104 arrive with length 4 and a zero at the end, which is
            // dropped to get back what was sent. That holds because the test sends no zero bytes.
            if (length % 2 == 0 && !received.empty() && received.back() == 0)
                received.pop_back(); // the padding of odd data
        }
        g_record->received.push_back(received);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

class ItemsBox : public DlgBox
{
public:
    std::vector<std::wstring> buttonTexts;

protected:
    INT_PTR OnMessage(HWND dialog, UINT message, WPARAM, LPARAM) override
    {
        if (message != WM_INITDIALOG)
            return 0;
        for (int id = 100; id < 108; ++id)
            if (HWND button = GetDlgItem(dialog, id))
            {
                wchar_t text[64] = {};
                GetWindowTextW(button, text, 64);
                buttonTexts.emplace_back(text);
            }
        // Ends the box while it is still opening, so the test needs no user; 42 comes back from
        // Run as proof that this point was reached.
        EndDialog(dialog, 42);
        return TRUE;
    }
};

TEST(TemplateImage, TheDialogManagerReadsCreationDataAndTheFollowingItems)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &DataControlProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"TnDataControl";
    // The class must exist before Run: the dialog manager gives up on the whole dialog when it
    // cannot create a control.
    RegisterClassW(&windowClass);
    CreationRecord record;
    g_record = &record;

    ItemsBox box;
    box.SetStyle(WS_POPUP);
    box.SetFont(L"MS Shell Dlg");
    box.SetSize(200, 100);
    std::vector<Bytes> sent;
    for (int id = 100; id < 108; ++id)
    {
        DlgItemTmpl data;
        data.SetStyle(WS_CHILD);
        data.SetClassName(L"TnDataControl");
        Bytes bytes;
        // The id sets the size: 100 gives 1 byte and 107 gives 8, so odd and even lengths
        // alternate, with a button after each.
        for (int i = 0; i < (id - 99); ++i)
            bytes.push_back(BYTE(id + i)); // never 0
        data.SetCreationData(bytes);
        sent.push_back(bytes);
        box.AddItem(data);
        DlgBtnTmpl button;
        button.SetStyle(WS_CHILD | BS_PUSHBUTTON);
        button.SetId(WORD(id));
        button.SetTitle(L"Button " + std::to_wstring(id));
        box.AddItem(button);
    }
    EXPECT_EQ(box.Run(), 42);
    g_record = nullptr;
    EXPECT_EQ(record.received, sent);
    std::vector<std::wstring> expectedTexts;
    for (int id = 100; id < 108; ++id)
        expectedTexts.push_back(L"Button " + std::to_wstring(id));
    EXPECT_EQ(box.buttonTexts, expectedTexts);
}

} // namespace
