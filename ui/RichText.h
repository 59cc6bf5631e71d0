#pragma once
// Loading text into a rich-edit control: plain text or RTF, streamed in with EM_STREAMIN.
#include <windows.h>
#include <richedit.h>
#include <exception>
#include <string>
#include <string_view>

// The abbreviated RTF header this system writes, "{\r " (expanded to "{\rtf " when loaded), and the full one.
inline constexpr std::string_view ShortRtfHeader = "{\\r ";
inline constexpr std::string_view ExpandedRtfHeader = "{\\rtf ";
inline constexpr std::wstring_view ShortRtfHeaderW = L"{\\r ";
inline constexpr std::wstring_view RtfHeaderW = L"{\\rtf";

// SF_RTF when text starts with "{\r " or "{\rtf" (case-sensitive), else SF_TEXT.
UINT DetectRichTextFormat(std::wstring_view text);

// The bytes streamed in for RTF: text in the ANSI code page, a short header expanded.
std::string RtfBytes(std::wstring_view text);

// Replaces the control's content with text and scrolls to the top. format: 0 detects it, SF_TEXT or SF_RTF
// is used as given. Returns the EM_STREAMIN answer (characters read); raises what stopped the stream.
LRESULT SetRichText(HWND richEdit, std::wstring_view text, UINT format = 0);

// The EDITSTREAM cookie: the text still to be streamed in, narrow or wide.
struct RichTextStream
{
    bool streamingIn = true;
    const std::string* textN = nullptr;
    const std::wstring* textW = nullptr;
    size_t consumed = 0; // bytes of the text already handed out
    std::exception_ptr failure; // what stopped the stream; SetRichText raises it
};

// The EDITSTREAM callback of SetRichText. When neither text is present it records the WStrException
// "RichEdit_StreamCallback(): both m_pTextN and m_pTextW are null while streaming in" in the cookie and
// returns non-zero, which stops the stream: an exception must not pass through the control's own code.
DWORD CALLBACK RichEdit_StreamCallback(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* transferred);
