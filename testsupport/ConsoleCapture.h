// Test seam for console output: records what the code under test writes to the standard output handle
// (WriteFile to a file or pipe in the ANSI code page, WriteConsoleW to a console) and passes it on.
//
//     ConsoleCapture console;
//     ... code under test prints ...
//     EXPECT_EQ(console.Lines(), (std::vector<std::wstring>{L"first", L"second"}));
#pragma once

#include "testsupport/ImportSeam.h"

#include <windows.h>

#include <string>
#include <vector>

namespace testsupport {

class ConsoleCapture
{
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    // Everything written so far, as text (bytes written to a file or pipe read in the ANSI code page).
    std::wstring Text() const;
    // The text with every CR LF as LF, as a reader of either kind of output sees it.
    std::wstring PlainText() const;
    // The bytes written with WriteFile (standard output on a file or pipe).
    const std::string& Bytes() const { return bytes_; }
    // The text split at line ends (CR LF or LF); a final line end adds no empty line.
    std::vector<std::wstring> Lines() const;
    void Clear()
    {
        consoleText_.clear();
        bytes_.clear();
    }

private:
    static BOOL WINAPI InterceptWriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written,
                                          LPOVERLAPPED overlapped);
    static BOOL WINAPI InterceptWriteConsoleW(HANDLE console, const VOID* data, DWORD length, LPDWORD written,
                                              LPVOID reserved);

    HANDLE stdOut_;
    std::wstring consoleText_;
    std::string bytes_;
    ImportHook<decltype(&::WriteFile)> writeFile_;
    ImportHook<decltype(&::WriteConsoleW)> writeConsole_;
};

} // namespace testsupport
