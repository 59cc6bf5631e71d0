// Loading plain text and RTF into a rich edit, and the stream callback.
#include <gtest/gtest.h>

#include <windows.h>
#include <richedit.h>

#include <cstring>
#include <string>

#include "foundation/WException.h"
#include "ui/DlgItemTmpl.h"
#include "ui/RichText.h"
#include "ui/WindowText.h"

namespace {

// Covers the way of a text into a rich edit: telling RTF from plain text by its first characters,
// turning RTF into bytes, and handing the data to the control through a stream callback.
// Detection, conversion and the callback are called directly, without a window. The fixture's
// control shows the combined effect of SetRichText(), read back as text and as bold formatting.
// The callback gets a RichTextStream as its cookie, continues where the last call stopped, and
// leaves a failure there as an exception to be rethrown later.
TEST(RichText, FormatDetection)
{
    const struct
    {
        // Two beginnings count as RTF: "{\rtf" with anything after it, and "{\r" followed by a
        // space. "{\rtx" is neither.
        const wchar_t* text;
        UINT format;
    } cases[] = {
        {L"{\\rtf1 text}", SF_RTF},   {L"{\\rtf", SF_RTF},       {L"{\\r text}", SF_RTF}, {L"{\\rtx text}", SF_TEXT},
        {L"{\\r", SF_TEXT}, // the short header needs its space
        {L"{\\RTF1 text}", SF_TEXT}, // case-sensitive
        {L" {\\rtf1 text}", SF_TEXT}, {L"{\\r\ttext}", SF_TEXT}, {L"plain", SF_TEXT},     {L"", SF_TEXT},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DetectRichTextFormat(c.text), c.format) << testing::PrintToString(std::wstring(c.text));
}

TEST(RichText, TheShortHeaderIsExpandedAndTheRestLeftAlone)
{
    EXPECT_EQ(RtfBytes(L"{\\r {\\b x}}"), "{\\rtf {\\b x}}");
    // The inner "{\r " looks like the short header but does not open the text, so it has to stay
    // as it is.
    EXPECT_EQ(RtfBytes(L"{\\rtf1 {\\r x}}"), "{\\rtf1 {\\r x}}");
    // No space follows "{\r", so nothing is expanded. The byte 0xE9 is expected where the ANSI
    // code page has that letter there, as 1252 does.
    EXPECT_EQ(RtfBytes(L"{\\r\xE9}"), "{\\r\xE9}"); // ANSI code page
}

class RichEditTest : public testing::Test
{
protected:
    void SetUp() override
    {
        DlgRchEdt2Tmpl loadsTheLibrary;
        // ES_READONLY stops typing, yet SetRichText() still has to fill the control.
        edit = CreateWindowExW(0, DlgRchEdt2Tmpl::ClassName, L"", WS_POPUP | ES_MULTILINE | ES_READONLY, 0, 0, 300, 60,
                               nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(edit, nullptr);
        // A regular font: without one the control writes in the bold system font.
        SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    }
    void TearDown() override { DestroyWindow(edit); }
    std::wstring Text() const
    {
        std::wstring text;
        // 1200 is the code page number of UTF-16, which makes the control count and return wide
        // characters.
        GETTEXTLENGTHEX length{GTL_DEFAULT, 1200};
        const LRESULT count = SendMessageW(edit, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0);
        // The extra character is room for the terminating null. The copied count leaves it out, so
        // the second resize drops it again.
        text.resize(static_cast<size_t>(count) + 1);
        GETTEXTEX get{static_cast<DWORD>(text.size() * sizeof(wchar_t)), GT_DEFAULT, 1200, nullptr, nullptr};
        const LRESULT copied =
            SendMessageW(edit, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get), reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<size_t>(copied));
        return text;
    }
    bool IsBold(LONG position) const
    {
        // The control reports the format of its selection, so the character is selected first and
        // stays selected afterwards.
        SendMessageW(edit, EM_SETSEL, position, position + 1);
        CHARFORMATW format{};
        format.cbSize = sizeof format;
        format.dwMask = CFM_BOLD;
        SendMessageW(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
        return (format.dwEffects & CFE_BOLD) != 0;
    }
    HWND edit = nullptr;
};

TEST_F(RichEditTest, AShortHeaderTextIsLoadedAsRtf)
{
    SetRichText(edit, L"{\\r {\\b Bold} plain}");
    EXPECT_EQ(Text(), L"Bold plain");
    EXPECT_TRUE(IsBold(0));
    // In "Bold plain" the bold word fills positions 0 to 3, and 6 is the "l" of the plain one.
    EXPECT_FALSE(IsBold(6));
}

TEST_F(RichEditTest, ALookalikeHeaderIsLoadedAsPlainTextBracesIncluded)
{
    SetRichText(edit, L"{\\rtx {\\b Bold}}");
    EXPECT_EQ(Text(), L"{\\rtx {\\b Bold}}");
    EXPECT_FALSE(IsBold(7));
}

TEST_F(RichEditTest, AGivenFormatIsUsedUnchanged)
{
    // Detection would choose RTF here, so braces kept as text prove that the given format wins.
    SetRichText(edit, L"{\\rtf1 {\\b x}}", SF_TEXT);
    EXPECT_EQ(Text(), L"{\\rtf1 {\\b x}}");
    SetRichText(edit, L"{\\rtf1 {\\b y}}", SF_RTF);
    EXPECT_EQ(Text(), L"y");
}

TEST_F(RichEditTest, PlainTextKeepsEveryCharacterAndReplacesTheContent)
{
    std::wstring text(5000, L'x');
    // The letter changes with i % 20, so pieces loaded in the wrong order would show as well as
    // pieces lost.
    for (size_t i = 0; i < text.size(); i += 97)
        text[i] = wchar_t(0x3B1 + i % 20); // beyond the ANSI code page
    SetRichText(edit, L"old content");
    SetRichText(edit, text);
    EXPECT_EQ(Text(), text);
}

TEST_F(RichEditTest, LoadingScrollsToTheTop)
{
    std::wstring lines;
    for (int i = 0; i < 200; ++i)
        lines += L"line " + std::to_wstring(i) + L"\r";
    SetRichText(edit, lines);
    SendMessageW(edit, EM_LINESCROLL, 0, 50);
    // Without a real scroll away from the top, the last check would pass even if loading left the
    // position alone.
    ASSERT_GT(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    SetRichText(edit, lines);
    EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

TEST(RichEditStream, WideTextIsHandedOutInEvenChunksNarrowInAnySize)
{
    const std::wstring wide = L"abcde";
    RichTextStream stream;
    stream.textW = &wide;
    BYTE buffer[16] = {};
    LONG transferred = -1;
    // Five bytes hold two wide characters and half of a third, and a half must not be handed out,
    // so 4 are given. The next call continues with "cde", 6 bytes, and the one after it gives 0,
    // the end of the text.
    EXPECT_EQ(RichEdit_StreamCallback(reinterpret_cast<DWORD_PTR>(&stream), buffer, 5, &transferred), 0u);
    EXPECT_EQ(transferred, 4);
    EXPECT_EQ(std::memcmp(buffer, L"ab", 4), 0);
    EXPECT_EQ(RichEdit_StreamCallback(reinterpret_cast<DWORD_PTR>(&stream), buffer, 16, &transferred), 0u);
    EXPECT_EQ(transferred, 6);
    EXPECT_EQ(RichEdit_StreamCallback(reinterpret_cast<DWORD_PTR>(&stream), buffer, 16, &transferred), 0u);
    EXPECT_EQ(transferred, 0);

    const std::string narrow = "xyz";
    RichTextStream narrowStream;
    narrowStream.textN = &narrow;
    EXPECT_EQ(RichEdit_StreamCallback(reinterpret_cast<DWORD_PTR>(&narrowStream), buffer, 1, &transferred), 0u);
    EXPECT_EQ(transferred, 1);
    EXPECT_EQ(buffer[0], 'x');
}

TEST(RichEditStream, NoTextStopsTheStreamWithTheFailureRecorded)
{
    RichTextStream stream;
    BYTE buffer[8] = {};
    LONG transferred = -1;
    // A nonzero result makes the control stop reading. The exception waits in the stream object
    // instead of passing through the control's own code.
    EXPECT_NE(RichEdit_StreamCallback(reinterpret_cast<DWORD_PTR>(&stream), buffer, 8, &transferred), 0u);
    EXPECT_EQ(transferred, 0);
    ASSERT_TRUE(stream.failure);
    try
    {
        std::rethrow_exception(stream.failure);
    }
    catch (const WStrException& e)
    {
        EXPECT_EQ(e.Description(),
                  L"RichEdit_StreamCallback(): both m_pTextN and m_pTextW are null while streaming in");
    }
}

} // namespace
