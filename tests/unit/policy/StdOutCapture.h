#pragma once
// Captures what the code under test writes to NoCrtStdOut, instead of letting it reach the real output.
#include "foundation/NoCrtStdStreams.h"
#include "testsupport/ImportSeam.h"

#include <string>

class StdOutCapture
{
public:
    StdOutCapture();
    ~StdOutCapture();
    StdOutCapture(const StdOutCapture&) = delete;
    StdOutCapture& operator=(const StdOutCapture&) = delete;

    // The bytes written with WriteFile (the standard output is a file or pipe).
    const std::string& Bytes() const { return m_bytes; }
    // The text as the reader sees it, with "\r\n" as "\n", whether written to a console or a file.
    std::wstring Text() const;

private:
    static BOOL WINAPI CapturingWriteFile(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
    static BOOL WINAPI CapturingWriteConsoleW(HANDLE, const VOID*, DWORD, LPDWORD, LPVOID);

    // Marks this capture active for the hooks' whole lifetime: first constructed, last destroyed.
    struct Activation
    {
        explicit Activation(StdOutCapture* capture);
        ~Activation();
    };

    Activation m_activation;
    std::string m_bytes;
    std::wstring m_console;
    testsupport::ImportHook<decltype(&::WriteFile)> m_writeFile;
    testsupport::ImportHook<decltype(&::WriteConsoleW)> m_writeConsole;
};
