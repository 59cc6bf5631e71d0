/*
 * Turns a failed check into a report and then leaves in one of two ways. Assert formats the
 * report, converts it to wide text and throws it. AssertWithoutThrowing sends it to the debugger
 * and to the console or a message box, then ends the process; it works with Win32 calls and fixed
 * stack buffers and builds no strings. Neither function returns, so code after a check can rely on
 * the checked condition.
 */
#include "foundation/Assert.h"
#include "foundation/TextConversion.h"

namespace {

constexpr const char* ReportFormat = "Assertion failed in module '%s', PID %u, source file '%s', line %u:\r\n%s";
constexpr const char* NoThrowReportFormat =
    "\r\nAssertion failed in module '%s', PID %u, source file '%s', line %u:\r\n%s\r\n"
    "The asserting thread will be terminated.\r\n";
constexpr const wchar_t* ConversionFailedReport =
    L"Assertion failed. Additionally, converting assertion description to wide string also failed.";
constexpr char PressAnyKey[] = "\r\nPress any key to continue.\r\n";
constexpr const char* ReportBoxCaption = "Assertion failed";

constexpr DWORD ModulePathSize = 300;
// wsprintfA writes no more than 1,024 characters, so a report with a long expression is cut there;
// the extra byte holds the final zero.
constexpr size_t ReportSize = 1025;
constexpr int DebuggerWaitSteps = 300;
// 300 steps of 100 ms give 30 seconds to attach a debugger.
constexpr DWORD DebuggerWaitStepMs = 100;
constexpr DWORD ConsoleSharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

struct ModulePath
{
    char text[ModulePathSize] = {};
    // The last byte is kept out of the call's reach, so a path that is cut still ends in a zero.
    ModulePath() { GetModuleFileNameA(nullptr, text, ModulePathSize - 1); }
};

struct Report
{
    char text[ReportSize] = {};
    Report(const char* format, const char* expression, const char* sourceFile, unsigned line)
    {
        ModulePath module;
        wsprintfA(text, format, module.text, static_cast<unsigned>(GetCurrentProcessId()), sourceFile, line,
                  expression);
        text[ReportSize - 1] = 0;
    }
};

bool IsHandle(HANDLE handle)
{
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// A standard handle, or the console device opened for the report when there is none. Its own class:
// foundation lies below winsys's UniqueAny.
class ReportHandle
{
public:
    ReportHandle(DWORD stdHandle, const char* consoleDevice, DWORD access) : m_handle(GetStdHandle(stdHandle))
    {
        if (IsHandle(m_handle))
            return;
        m_handle = CreateFileA(consoleDevice, access, ConsoleSharing, nullptr, OPEN_EXISTING, 0, nullptr);
        // Only a handle opened here is closed by the destructor; the standard one belongs to the
        // process and must stay open.
        m_opened = IsHandle(m_handle);
    }
    ~ReportHandle()
    {
        if (m_opened)
            CloseHandle(m_handle);
    }
    ReportHandle(const ReportHandle&) = delete;
    ReportHandle& operator=(const ReportHandle&) = delete;

    bool Valid() const { return IsHandle(m_handle); }
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle;
    bool m_opened = false;
};

bool WindowStationIsVisible()
{
    USEROBJECTFLAGS flags = {};
    DWORD needed = 0;
    // Services normally run in a station without WSF_VISIBLE, where nobody could answer a key
    // prompt or message box. A failed query counts as not visible too.
    return GetUserObjectInformationW(GetProcessWindowStation(), UOI_FLAGS, &flags, sizeof(flags), &needed) &&
           (flags.dwFlags & WSF_VISIBLE) != 0;
}

void WaitForDebugger()
{
    for (int step = 0; step < DebuggerWaitSteps && !IsDebuggerPresent(); ++step)
        Sleep(DebuggerWaitStepMs);
    if (IsDebuggerPresent())
        DebugBreak();
}

void WriteAll(HANDLE handle, const char* bytes, DWORD length)
{
    DWORD written = 0;
    WriteFile(handle, bytes, length, &written, nullptr);
}

} // namespace

void Assert(const char* expression, const char* sourceFile, unsigned line)
{
    const Report report(ReportFormat, expression, sourceFile, line);
    std::wstring wide;
    try
    {
        // The report was built with the ANSI functions, hence the ANSI code page.
        wide = NarrowToWide(report.text, CP_ACP);
    }
    catch (...)
    {
        throw StrAssertionFailed(ConversionFailedReport);
    }
    throw StrAssertionFailed(std::move(wide));
}

void AssertWithoutThrowing(const char* expression, const char* sourceFile, unsigned line)
{
    const bool interactive = WindowStationIsVisible();
    if (!interactive)
        WaitForDebugger();
    // Formatted and sent after the wait, so a debugger attached meanwhile receives the text as
    // well.
    const Report report(NoThrowReportFormat, expression, sourceFile, line);
    OutputDebugStringA(report.text);
    {
        ReportHandle out(STD_OUTPUT_HANDLE, "CONOUT$", GENERIC_WRITE);
        if (out.Valid())
        {
            WriteAll(out.Get(), report.text, lstrlenA(report.text));
            if (interactive)
            {
                // The size less one leaves out the terminating zero, which would otherwise be
                // written to the console.
                WriteAll(out.Get(), PressAnyKey, sizeof(PressAnyKey) - 1);
                ReportHandle in(STD_INPUT_HANDLE, "CONIN$", GENERIC_READ);
                char key = 0;
                DWORD read = 0;
                if (in.Valid())
                    ReadFile(in.Get(), &key, 1, &read, nullptr);
            }
        }
        else if (interactive)
        {
            MessageBoxA(nullptr, report.text, ReportBoxCaption, MB_ICONHAND);
        }
    }
    ExitProcess(AssertionExitCode);
}
