// Runs a program with its standard output and error captured, for tests that check what a program prints.
//
//     ProcessResult r = RunCaptured(L"cmd /c echo hello");
//     EXPECT_EQ(r.exitCode, 0u);
//     EXPECT_EQ(r.output, "hello\r\n");
//
// Output is read while the program runs and once more when it has exited; output that a grandchild
// writes after the program exited is not waited for (a grandchild may keep the pipe open for ever).
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "winsys/CommandLineArgument.h"

namespace testsupport {

// Called on the waiting thread with the standard output read so far, each time more has arrived.
using OutputWatch = std::function<void(const std::string& outputSoFar)>;

struct ProcessOptions
{
    std::wstring workingDir; // empty = the caller's
    // Added to (or replacing, compared without case) the caller's environment; an empty value removes it.
    std::vector<std::pair<std::wstring, std::wstring>> environment;
    DWORD timeoutMs = 120000; // then the program and the processes it started are terminated
    bool mergeErrorIntoOutput = false; // one pipe for both, interleaved as written
    OutputWatch watchOutput; // none when empty
};

struct ProcessResult
{
    DWORD exitCode = 0;
    bool timedOut = false; // the program was terminated after timeoutMs
    std::string output; // bytes written to standard output
    std::string error; // bytes written to standard error (empty when merged)
};

// Starts commandLine with CreateProcessW (standard input is NUL) and waits for it. Throws
// std::runtime_error when the program cannot be started.
ProcessResult RunCaptured(const std::wstring& commandLine, const ProcessOptions& options = {});

// Command lines of the tests are quoted by the product's own rule.
using ::QuoteArgument;

// Splits output bytes into lines at CR LF (or a lone LF); a final line end adds no empty line.
std::vector<std::string> SplitLines(std::string_view bytes);

// Output bytes in the ANSI code page, as lines of text.
std::vector<std::wstring> AnsiLines(std::string_view bytes);

// Output bytes in the ANSI code page as text.
std::wstring AnsiToWide(std::string_view bytes);

} // namespace testsupport
