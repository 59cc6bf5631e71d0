/*
 * Records writes to standard output by hooking WriteFile and WriteConsoleW, and turns the record
 * into text on request. The intercept functions find the capture through a shared pointer, store
 * the data and pass the call on to the function they replaced. Bytes and console text are kept
 * apart until Text joins them; Lines and PlainText both build on Text.
 */
#include "testsupport/ConsoleCapture.h"

namespace testsupport {

namespace {
ConsoleCapture* active = nullptr;
}

// The handle is taken once here, so a standard output set later is not followed.
ConsoleCapture::ConsoleCapture()
    : stdOut_(GetStdHandle(STD_OUTPUT_HANDLE)), writeFile_("WriteFile", &InterceptWriteFile),
      writeConsole_("WriteConsoleW", &InterceptWriteConsoleW)
{
    active = this;
}

ConsoleCapture::~ConsoleCapture()
{
    active = nullptr;
}

std::wstring ConsoleCapture::Text() const
{
    // Console text comes first and converted bytes after it, whatever the order of the writes.
    std::wstring text = consoleText_;
    if (!bytes_.empty())
    {
        // Converting all bytes in one go keeps a multi-byte character intact even if two writes
        // split it. The explicit size means no terminator is counted in length.
        const int length = MultiByteToWideChar(CP_ACP, 0, bytes_.data(), static_cast<int>(bytes_.size()), nullptr, 0);
        std::wstring converted(static_cast<size_t>(length), L'\0');
        MultiByteToWideChar(CP_ACP, 0, bytes_.data(), static_cast<int>(bytes_.size()), converted.data(), length);
        text += converted;
    }
    return text;
}

std::vector<std::wstring> ConsoleCapture::Lines() const
{
    const std::wstring written = Text();
    std::vector<std::wstring> lines;
    size_t start = 0;
    // For "a\r\nb\n" the lines are a and b; start then equals the size, 5, and the loop ends
    // without an empty last line.
    while (start < written.size())
    {
        size_t end = written.find(L'\n', start);
        if (end == std::wstring::npos)
        {
            lines.push_back(written.substr(start));
            break;
        }
        size_t lineEnd = end;
        // The check against start keeps an empty line from looking at the character before it.
        if (lineEnd > start && written[lineEnd - 1] == L'\r')
            --lineEnd;
        lines.push_back(written.substr(start, lineEnd - start));
        start = end + 1;
    }
    return lines;
}

std::wstring ConsoleCapture::PlainText() const
{
    const std::wstring written = Text();
    std::wstring text;
    // Only a CR directly before an LF is dropped: "a\rb\r\n" becomes "a\rb\n".
    for (size_t i = 0; i < written.size(); ++i)
        if (!(written[i] == L'\r' && i + 1 < written.size() && written[i + 1] == L'\n'))
            text += written[i];
    return text;
}

BOOL WINAPI ConsoleCapture::InterceptWriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written,
                                               LPOVERLAPPED overlapped)
{
    if (active && file == active->stdOut_ && size != 0)
    {
        active->bytes_.append(static_cast<const char*>(data), size);
    }
    return active ? active->writeFile_.Original()(file, data, size, written, overlapped)
                  : ::WriteFile(file, data, size, written, overlapped);
}

BOOL WINAPI ConsoleCapture::InterceptWriteConsoleW(HANDLE console, const VOID* data, DWORD length, LPDWORD written,
                                                   LPVOID reserved)
{
    if (active && console == active->stdOut_)
        active->consoleText_.append(static_cast<const wchar_t*>(data), length);
    return active ? active->writeConsole_.Original()(console, data, length, written, reserved)
                  : ::WriteConsoleW(console, data, length, written, reserved);
}

} // namespace testsupport
