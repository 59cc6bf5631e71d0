/*
 * Checks how Windows error codes become text: the form of the number, the system's message, a
 * built-in table as fallback, and the SystemError exception that uses them. Tests on the
 * SystemMessages fixture replace FormatMessageW with a fake that answers from g_systemTexts and
 * logs each requested code in g_formatCalls, so they can tell which source supplied a text and how
 * often the system was asked. The last test runs against the real system.
 */
#include "foundation/WException.h"
#include "foundation/WindowsErrorText.h"
#include "testsupport/ImportSeam.h"

#include <gtest/gtest.h>
#include <map>

using testsupport::ImportHook;

namespace {

// The system's message table as the test wants it: codes not listed have no text.
std::map<DWORD, std::wstring> g_systemTexts;
std::vector<DWORD> g_formatCalls;

DWORD WINAPI FakeFormatMessageW(DWORD flags, LPCVOID, DWORD code, DWORD language, LPWSTR buffer, DWORD, va_list*)
{
    g_formatCalls.push_back(code);
    const DWORD expectedFlags =
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER;
    auto found = g_systemTexts.find(code);
    // Unexpected flags or another language are answered like an unknown code, so a caller passing
    // wrong arguments shows up as missing text.
    if (flags != expectedFlags || language != 0x0800 || found == g_systemTexts.end())
    {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    const std::wstring& text = found->second;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the caller releases the text with LocalFree, so it has
    // to come from LocalAlloc. The buffer argument is then really the address of a pointer, which
    // receives this block.
    auto* copy = static_cast<wchar_t*>(LocalAlloc(LMEM_FIXED, (text.size() + 1) * sizeof(wchar_t)));
    lstrcpyW(copy, text.c_str());
    *reinterpret_cast<wchar_t**>(buffer) = copy;
    // Success changes the last error too, which lets LastErrorIsPreserved notice a caller that
    // does not restore it.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(text.size());
}

class SystemMessages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The table and the log are globals and outlive a test, so leftovers would change the next
        // test's answers and call list.
        g_systemTexts.clear();
        g_formatCalls.clear();
    }
    ImportHook<decltype(&::FormatMessageW)> hook{"FormatMessageW", &FakeFormatMessageW};
};

// The switch lies between 99999 and 100000: the latter is 186A0 in hex and is padded to
// 0x000186A0.
TEST(ErrorNumberText, DecimalUpTo99999ThenEightHexDigits)
{
    const struct
    {
        DWORD code;
        const wchar_t* text;
    } cases[] = {
        {0, L"0"},
        {5, L"5"},
        {99999, L"99999"},
        {100000, L"0x000186A0"},
        {0xC0000005, L"0xC0000005"},
        {0xFFFFFFFF, L"0xFFFFFFFF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorNumberText(c.code), c.text) << c.code;
}

TEST_F(SystemMessages, SystemTextWinsAndLosesTrailingLineEnds)
{
    // The built-in table has its own text for code 5, so this also shows that the system's text
    // takes precedence. Both trailing line ends must go, not just one.
    g_systemTexts[5] = L"Denied by the system.\r\n\r\n";
    EXPECT_EQ(WindowsErrorText(5), L"Windows error 5: Denied by the system.");
}

TEST_F(SystemMessages, BuiltInTableWhenTheSystemHasNoText)
{
    // The system has no texts here. Codes 5, 10035 and 11001 are found in the built-in table,
    // while 7 and 100000 are in neither source, so their text ends with a full stop right after
    // the number.
    const struct
    {
        DWORD code;
        const wchar_t* text;
    } cases[] = {
        {5, L"Windows error 5: Access is denied."},
        {10035, L"Windows error 10035: A non-blocking socket operation could not be completed immediately."},
        {11001, L"Windows error 11001: No such host is known."},
        {100000, L"Windows error 0x000186A0."},
        {7, L"Windows error 7."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowsErrorText(c.code), c.text) << c.code;
}

TEST_F(SystemMessages, NtStatusIsAskedAgainAsItsWindowsError)
{
    // Only the converted code has a text. The first question, with 0xC0000022, fails; the second,
    // with ERROR_ACCESS_DENIED, succeeds; the number shown stays that of the original status.
    g_systemTexts[ERROR_ACCESS_DENIED] = L"Converted text.";
    EXPECT_EQ(WindowsErrorText(0xC0000022), L"Windows error 0xC0000022: Converted text.");
    EXPECT_EQ(g_formatCalls, (std::vector<DWORD>{0xC0000022, ERROR_ACCESS_DENIED}));
}

TEST_F(SystemMessages, NoSecondQuestionWhenTheCodeIsNoNtStatus)
{
    EXPECT_EQ(SystemErrorText(100000), L"");
    EXPECT_EQ(g_formatCalls, (std::vector<DWORD>{100000}));
}

TEST_F(SystemMessages, LastErrorIsPreserved)
{
    g_systemTexts[2] = L"Missing.";
    // 1234 has to survive a successful lookup, in which the fake sets ERROR_SUCCESS, and 4321 a
    // failed one, in which it sets ERROR_MR_MID_NOT_FOUND.
    SetLastError(1234);
    WindowsErrorText(2);
    EXPECT_EQ(GetLastError(), 1234u);
    SetLastError(4321);
    WindowsErrorText(100000);
    EXPECT_EQ(GetLastError(), 4321u);
}

TEST_F(SystemMessages, SystemErrorDescription)
{
    EXPECT_EQ(SystemError(L"CreateFile()", 2).Description(),
              L"CreateFile() failed: Windows error 2: The system cannot find the file specified.");
    // Without a call name the joining word "failed" is dropped as well, and the description starts
    // with the error text.
    EXPECT_EQ(SystemError(L"", 100000).Description(), L"Windows error 0x000186A0.");
    SystemError error(L"CreateFile()", 2);
    EXPECT_STREQ(error.what(), "CreateFile() failed: Windows error 2: The system cannot find the file specified.");
    EXPECT_EQ(error.CallName(), L"CreateFile()");
    EXPECT_EQ(error.Code(), 2u);
}

TEST(WindowsErrorText, RealSystemTextIsUsedWhenPresent)
{
    // Wine and Windows both know code 2.
    const std::wstring text = WindowsErrorText(2);
    // Only the start is compared, since the system's wording depends on its language. The colon
    // shows that some text followed the number.
    EXPECT_EQ(text.rfind(L"Windows error 2: ", 0), 0u) << text;
    EXPECT_NE(text.back(), L'\n');
}

} // namespace
