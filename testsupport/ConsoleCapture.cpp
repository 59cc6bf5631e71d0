#include "testsupport/ConsoleCapture.h"

namespace testsupport {

namespace {
ConsoleCapture* active = nullptr;
}

ConsoleCapture::ConsoleCapture()
    : stdOut_(GetStdHandle(STD_OUTPUT_HANDLE)),
      writeFile_("WriteFile", &InterceptWriteFile),
      writeConsole_("WriteConsoleW", &InterceptWriteConsoleW)
{
    active = this;
}

ConsoleCapture::~ConsoleCapture() { active = nullptr; }

std::vector<std::wstring> ConsoleCapture::Lines() const
{
    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start < text_.size()) {
        size_t end = text_.find(L'\n', start);
        if (end == std::wstring::npos) {
            lines.push_back(text_.substr(start));
            break;
        }
        size_t lineEnd = end;
        if (lineEnd > start && text_[lineEnd - 1] == L'\r')
            --lineEnd;
        lines.push_back(text_.substr(start, lineEnd - start));
        start = end + 1;
    }
    return lines;
}

BOOL WINAPI ConsoleCapture::InterceptWriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written,
                                               LPOVERLAPPED overlapped)
{
    if (active && file == active->stdOut_ && size != 0) {
        const char* bytes = static_cast<const char*>(data);
        const int length = MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(size), nullptr, 0);
        std::wstring text(static_cast<size_t>(length), L'\0');
        MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(size), text.data(), length);
        active->text_ += text;
    }
    return active ? active->writeFile_.Original()(file, data, size, written, overlapped)
                  : ::WriteFile(file, data, size, written, overlapped);
}

BOOL WINAPI ConsoleCapture::InterceptWriteConsoleW(HANDLE console, const VOID* data, DWORD length, LPDWORD written,
                                                   LPVOID reserved)
{
    if (active && console == active->stdOut_)
        active->text_.append(static_cast<const wchar_t*>(data), length);
    return active ? active->writeConsole_.Original()(console, data, length, written, reserved)
                  : ::WriteConsoleW(console, data, length, written, reserved);
}

}  // namespace testsupport
