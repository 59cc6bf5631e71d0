/*
 * Checks the assertion report both as an exception and as text written before the process ends.
 * The second kind needs a process of its own: RunChild starts this program again with a mode in an
 * environment variable, and the child test sees the mode, replaces some system calls and asserts.
 * The parent then compares the child's piped output and exit code with what the mode calls for. In
 * an ordinary run the variable is unset and the child test skips itself.
 */
#include "foundation/Assert.h"
#include "testsupport/ImportSeam.h"
#include "testsupport/ProcAddressSeam.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <string>

using testsupport::ImportHook;

namespace {

std::string ModulePathA()
{
    // One byte more than the call may fill, so the zeroed last byte ends the string even if the
    // path is cut.
    char path[300] = {};
    GetModuleFileNameA(nullptr, path, 299);
    return path;
}

// Maps each byte to the character of the same number, which is right for ASCII text. Going through
// unsigned char keeps bytes from 0x80 up from being sign-extended: 0xE9 becomes U+00E9, not
// U+FFE9.
std::wstring Widen(const std::string& ansi)
{
    std::wstring result;
    for (unsigned char c : ansi)
        result += static_cast<wchar_t>(c);
    return result;
}

TEST(Assert, RaisesStrAssertionFailedWithTheReport)
{
    // Has to name the line of the TN_ASSERT below, so the distance of 3 must change with any line
    // added or removed between them.
    const unsigned line = __LINE__ + 3;
    try
    {
        TN_ASSERT(1 + 1 == 3);
        FAIL() << "no exception";
    }
    catch (const StrAssertionFailed& e)
    {
        const std::string expected = "Assertion failed in module '" + ModulePathA() + "', PID " +
                                     std::to_string(GetCurrentProcessId()) + ", source file '" + __FILE__ + "', line " +
                                     std::to_string(line) + ":\r\n1 + 1 == 3";
        EXPECT_EQ(e.Description(), Widen(expected));
        // Read through the base class, what() has to give the same report in narrow characters.
        const WException& asWException = e;
        EXPECT_STREQ(asWException.what(), expected.c_str());
        EXPECT_NE(dynamic_cast<const AssertionFailed*>(&e), nullptr);
    }
}

TEST(Assert, PassingCheckDoesNothing)
{
    EXPECT_NO_THROW(TN_ASSERT(1 + 1 == 2));
}

int WINAPI FailingMultiByteToWideChar(UINT, DWORD, LPCCH, int, LPWSTR, int)
{
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
}

TEST(Assert, ConversionFailureGivesTheFixedReport)
{
    // With the conversion failing, neither the expression nor the file name can appear in the wide
    // report, hence the fixed text.
    ImportHook<decltype(&::MultiByteToWideChar)> hook("MultiByteToWideChar", &FailingMultiByteToWideChar);
    try
    {
        Assert("x", "File.cpp", 1);
    }
    catch (const StrAssertionFailed& e)
    {
        EXPECT_EQ(e.Description(),
                  L"Assertion failed. Additionally, converting assertion description to wide string also failed.");
    }
}

// The report without throwing ends the process, so it runs in a child: this test program started again
// with only the child test selected and the mode in an environment variable.
constexpr const wchar_t* ChildModeVariable = L"TN_ASSERT_CHILD_MODE";
constexpr const char* ChildExpression = "count == 2";
constexpr const char* ChildSourceFile = "Holder.cpp";
constexpr unsigned ChildLine = 77;

// The replacement functions have fixed Windows signatures and cannot carry state, so they share it
// through these globals.
int g_sleeps = 0;
DWORD g_windowStationFlags = 0;

// Answers only the query for window station flags, and only if the buffer is large enough.
// WSF_VISIBLE in the answer makes the process look interactive.
BOOL WINAPI FakeGetUserObjectInformationW(HANDLE, int index, PVOID info, DWORD length, LPDWORD needed)
{
    if (index != UOI_FLAGS || length < sizeof(USEROBJECTFLAGS))
        return FALSE;
    USEROBJECTFLAGS flags = {};
    flags.dwFlags = g_windowStationFlags;
    *static_cast<USEROBJECTFLAGS*>(info) = flags;
    *needed = sizeof(flags);
    return TRUE;
}
void WINAPI CountingSleep(DWORD)
{
    ++g_sleeps;
}
BOOL WINAPI NoDebugger()
{
    return FALSE;
}
// Sends debug output to standard output, where the parent can read it. The marks show where it
// falls relative to the report and how many sleeps came before it.
void WINAPI MarkingOutputDebugStringA(LPCSTR text)
{
    const std::string mark = "[debug " + std::to_string(g_sleeps) + " sleeps]" + text + "[/debug]";
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD written = 0;
    WriteFile(out, mark.data(), static_cast<DWORD>(mark.size()), &written, nullptr);
}

TEST(AssertWithoutThrowingChild, Run)
{
    wchar_t mode[32] = {};
    // The call returns 0 for an unset variable, which is the case in an ordinary run.
    if (!GetEnvironmentVariableW(ChildModeVariable, mode, 32))
        GTEST_SKIP() << "runs only as the child of AssertWithoutThrowing tests";
    g_windowStationFlags = lstrcmpW(mode, L"interactive") == 0 ? WSF_VISIBLE : 0;
    // user32 is looked up when the report needs it.
    static testsupport::ProcAddressSeam lookups;
    lookups.Answer("GetUserObjectInformationW", &FakeGetUserObjectInformationW);
    // Counting in place of sleeping lets the service case make its 300 calls without any delay.
    static ImportHook<decltype(&::Sleep)> sleep("Sleep", &CountingSleep);
    static ImportHook<decltype(&::IsDebuggerPresent)> debugger("IsDebuggerPresent", &NoDebugger);
    static ImportHook<decltype(&::OutputDebugStringA)> debugOut("OutputDebugStringA", &MarkingOutputDebugStringA);
    AssertWithoutThrowing(ChildExpression, ChildSourceFile, ChildLine);
}

struct ChildResult
{
    DWORD exitCode;
    DWORD pid;
    std::string output;
};

ChildResult RunChild(const wchar_t* mode)
{
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE outRead, outWrite, inRead, inWrite;
    CreatePipe(&outRead, &outWrite, &inherit, 0);
    // Keeps the parent's ends of the pipes out of the child. If the child inherited the write end
    // of its own input, that input would never reach its end.
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    CreatePipe(&inRead, &inWrite, &inherit, 0);
    SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
    DWORD written = 0;
    // Leaves one byte waiting and then closes the pipe, so a prompt that reads standard input gets
    // an answer and cannot block the test.
    WriteFile(inWrite, "k", 1, &written, nullptr);
    CloseHandle(inWrite);

    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring commandLine = L"\"" + std::wstring(exe) + L"\" --gtest_filter=AssertWithoutThrowingChild.Run";
    // The child inherits the parent's environment. The variable is removed again right after the
    // start, so that the child test still skips when it runs in the parent.
    SetEnvironmentVariableW(ChildModeVariable, mode);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead;
    startup.hStdOutput = outWrite;
    startup.hStdError = outWrite;
    PROCESS_INFORMATION process = {};
    const BOOL started =
        CreateProcessW(exe, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableW(ChildModeVariable, nullptr);
    // The parent must give up its copy of the write end, or the read loop below would wait forever
    // after the child has gone.
    CloseHandle(outWrite);
    CloseHandle(inRead);
    ChildResult result = {0, 0, {}};
    if (!started)
    {
        CloseHandle(outRead);
        ADD_FAILURE() << "CreateProcessW failed: " << GetLastError();
        return result;
    }
    char buffer[4096];
    DWORD read = 0;
    // Reads until the child's end closes, and only then waits for the process. Waiting first could
    // hang, with the child blocked on a full pipe.
    while (ReadFile(outRead, buffer, sizeof(buffer), &read, nullptr) && read > 0)
        result.output.append(buffer, read);
    CloseHandle(outRead);
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &result.exitCode);
    result.pid = process.dwProcessId;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return result;
}

TEST(AssertWithoutThrowing, ReportsAndEndsTheProcess)
{
    // The interactive mode prompts for a key and does not sleep. The other mode sleeps 300 times
    // before the debug output and must not prompt, as nobody could answer.
    const struct
    {
        const wchar_t* mode;
        bool prompts;
        int sleeps;
    } cases[] = {
        {L"interactive", true, 0},
        {L"service", false, 300},
    };
    for (const auto& c : cases)
    {
        const ChildResult child = RunChild(c.mode);
        EXPECT_EQ(child.exitCode, 0x8805u);
        const std::string report = "\r\nAssertion failed in module '" + ModulePathA() + "', PID " +
                                   std::to_string(child.pid) + ", source file '" + ChildSourceFile + "', line " +
                                   std::to_string(ChildLine) + ":\r\n" + ChildExpression +
                                   "\r\nThe asserting thread will be terminated.\r\n";
        const std::string debugOutput = "[debug " + std::to_string(c.sleeps) + " sleeps]" + report + "[/debug]";
        const std::string prompt = "\r\nPress any key to continue.\r\n";
        // The order is part of the check: debug output, then the report, then the prompt if there
        // is one. It is searched for as a substring because the child's test framework prints to
        // the same pipe.
        const std::string expected = debugOutput + report + (c.prompts ? prompt : "");
        EXPECT_NE(child.output.find(expected), std::string::npos) << child.output;
        // The search above would still succeed if a prompt followed the report in service mode, so
        // its absence is checked separately.
        EXPECT_EQ(child.output.find(prompt) != std::string::npos, c.prompts) << child.output;
    }
}

} // namespace
