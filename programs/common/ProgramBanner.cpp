/*
 * Writes the program's name and version as one line, in UTF-16 to a console and in the ANSI code
 * page to a file or pipe.
 */
#include "programs/common/ProgramBanner.h"

#include <windows.h>

#include <string>

#include "programs/common/ProductVersion.h"

namespace {

void WriteStdOut(const std::wstring& text)
{
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE)
        return;
    DWORD mode = 0;
    DWORD written = 0;
    // This succeeds for a console handle and fails for redirected output, which WriteConsoleW
    // cannot write to.
    if (GetConsoleMode(out, &mode))
    {
        WriteConsoleW(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    // Given an explicit length, the measured size has no terminating null, so none reaches the
    // output.
    const int size =
        WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), narrow.data(), size, nullptr,
                            nullptr);
    WriteFile(out, narrow.data(), static_cast<DWORD>(narrow.size()), &written, nullptr);
}

} // namespace

int PrintProgramBanner(const wchar_t* fileName)
{
    WriteStdOut(std::wstring(fileName) + L" " + ProductVersionText + L"\r\n");
    return 0;
}
