/*
 * Diverts WriteFile and WriteConsoleW while a capture exists and keeps what is meant for standard
 * output in memory. The static hook functions reach the object through one global pointer, so
 * captures must not overlap; writes to other handles go on to the original functions. Text()
 * brings both ways of writing into one form.
 */
#include "StdOutCapture.h"
#include "foundation/TextConversion.h"

namespace {

StdOutCapture* g_active = nullptr;

} // namespace

StdOutCapture::Activation::Activation(StdOutCapture* capture)
{
    g_active = capture;
}

StdOutCapture::Activation::~Activation()
{
    g_active = nullptr;
}

StdOutCapture::StdOutCapture()
    : m_activation(this),
      m_writeFile("WriteFile", &CapturingWriteFile),
      m_writeConsole("WriteConsoleW", &CapturingWriteConsoleW)
{
}

StdOutCapture::~StdOutCapture() = default;

BOOL WINAPI StdOutCapture::CapturingWriteFile(HANDLE handle, LPCVOID bytes, DWORD size, LPDWORD written,
                                              LPOVERLAPPED overlapped)
{
    if (handle != NoCrtStdOut::Stream().Handle())
        return g_active->m_writeFile.Original()(handle, bytes, size, written, overlapped);
    g_active->m_bytes.append(static_cast<const char*>(bytes), size);
    *written = size;
    return TRUE;
}

BOOL WINAPI StdOutCapture::CapturingWriteConsoleW(HANDLE handle, const VOID* text, DWORD length, LPDWORD written,
                                                  LPVOID reserved)
{
    if (handle != NoCrtStdOut::Stream().Handle())
        return g_active->m_writeConsole.Original()(handle, text, length, written, reserved);
    g_active->m_console.append(static_cast<const wchar_t*>(text), length);
    *written = length;
    return TRUE;
}

std::wstring StdOutCapture::Text() const
{
    std::wstring text = NoCrtStdOut::Stream().IsConsole() ? m_console : NarrowToWide(m_bytes, GetACP());
    std::wstring result;
    // Drops a carriage return only before a line feed: "a\r\nb" becomes "a\nb", while a lone or
    // final one stays.
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n'))
            result += text[i];
    return result;
}
