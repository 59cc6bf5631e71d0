/*
 * Checks how text reaches files, pipes and consoles through the output stream: files and pipes get
 * bytes in the output code page with CR LF line ends, consoles get wide text unchanged. Most tests
 * write to a real file or pipe and read it back. Others replace WriteFile or WriteConsoleW with
 * functions that record, shorten or fail the calls. These work through the g_ variables, which a
 * test has to set before it writes, and g_writeFileHook must point to the live hook as long as
 * calls are passed on.
 */
#include "foundation/ConsoleHandle.h"
#include "foundation/NoCrtOutStreamHandle.h"
#include "testsupport/ImportSeam.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using testsupport::ImportHook;

namespace {

constexpr UINT Ansi = 1252;

// A fresh temporary file, deleted when the object goes.
class TempFile
{
public:
    TempFile()
    {
        wchar_t dir[MAX_PATH];
        GetTempPathW(MAX_PATH, dir);
        wchar_t name[MAX_PATH];
        // With 0 as the number, Windows picks a unique name and also creates the file, so there is
        // something to delete even if no test writes to it.
        GetTempFileNameW(dir, L"tnf", 0, name);
        m_path = name;
    }
    ~TempFile() { DeleteFileW(m_path.c_str()); }

    HANDLE OpenForWriting() const
    {
        // Opened without sharing, so Contents() can open the file only after this handle has been
        // closed.
        return CreateFileW(m_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    }
    std::string Contents() const
    {
        HANDLE file = CreateFileW(m_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        std::string result;
        char buffer[4096];
        DWORD read = 0;
        while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0)
            result.append(buffer, read);
        CloseHandle(file);
        return result;
    }

private:
    std::wstring m_path;
};

// Runs write on a stream over a new file and returns the bytes that arrived. The inner block ends
// the stream, and with it the handle it was given to own, before the file is read back.
template <class WriteFn> std::string WrittenToFile(WriteFn write, UINT textCodePage = Ansi, UINT outputCodePage = Ansi)
{
    TempFile file;
    {
        NoCrtOutStreamHandle stream(file.OpenForWriting(), true, textCodePage, outputCodePage);
        EXPECT_FALSE(stream.IsConsole());
        EXPECT_FALSE(stream.IsWide());
        write(stream);
        EXPECT_FALSE(stream.Failed());
    }
    return file.Contents();
}

TEST(NoCrtOutStream, WideTextToAFileGetsWindowsLineEndsInTheAnsiCodePage)
{
    // A line feed gets a carriage return only if none stands before it, so "\r\r\n" stays as it
    // is, and a lone "\r" is not a line end. U+4E00 does not exist in code page 1252 and becomes
    // "?".
    const struct
    {
        const wchar_t* text;
        const char* bytes;
    } cases[] = {
        {L"plain", "plain"}, {L"a\nb", "a\r\nb"},   {L"a\r\nb", "a\r\nb"}, {L"a\rb", "a\rb"},
        {L"end\r", "end\r"}, {L"\n\n", "\r\n\r\n"}, {L"\r\r\n", "\r\r\n"}, {L"Caf\u00e9 \u4e00\n", "Caf\xe9 ?\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WrittenToFile([&](NoCrtOutStream& s) { s.Write(std::wstring_view(c.text)); }), c.bytes)
            << testing::PrintToString(std::string(c.bytes));
}

TEST(NoCrtOutStream, LineEndToAFileIsCrLf)
{
    EXPECT_EQ(WrittenToFile([](NoCrtOutStream& s) {
                  s.Write(std::wstring_view(L"line"));
                  s.WriteLineEnd();
                  s.WriteLineEnd();
              }),
              "line\r\n\r\n");
}

TEST(NoCrtOutStream, NarrowTextToAFile)
{
    // Narrow text is read in the text code page and written in the output code page: the UTF-8
    // bytes C3 A9 come out as the single byte E9 of code page 1252.
    const struct
    {
        UINT textCodePage;
        const char* text;
        const char* bytes;
    } cases[] = {
        {Ansi, "a\nb\r\nc\rd", "a\r\nb\r\nc\rd"},
        {Ansi, "Caf\xe9", "Caf\xe9"},
        {CP_UTF8, "Caf\xc3\xa9\n", "Caf\xe9\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WrittenToFile([&](NoCrtOutStream& s) { s.Write(std::string_view(c.text)); }, c.textCodePage),
                  c.bytes);
}

TEST(NoCrtOutStream, PipeReceivesTheSameBytes)
{
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
    {
        // These few bytes fit into the pipe's buffer, so one thread can write first and read
        // later. The end of the block closes the write end, which lets the read loop finish.
        NoCrtOutStreamHandle stream(writeEnd, true, Ansi, Ansi);
        EXPECT_FALSE(stream.IsConsole());
        stream.Write(std::wstring_view(L"one\ntwo\r\n\u4e00"));
        stream.WriteLineEnd();
    }
    std::string received;
    char buffer[256];
    DWORD read = 0;
    while (ReadFile(readEnd, buffer, sizeof(buffer), &read, nullptr) && read > 0)
        received.append(buffer, read);
    CloseHandle(readEnd);
    EXPECT_EQ(received, "one\r\ntwo\r\n?\r\n");
}

std::vector<DWORD> g_writeFileSizes;
DWORD g_maxWritten = 0;
ImportHook<decltype(&::WriteFile)>* g_writeFileHook = nullptr;

// Notes the size asked for before applying the limit, so the list shows the caller's requests and
// not what was written. A limit of 0 means none.
BOOL WINAPI RecordingWriteFile(HANDLE handle, LPCVOID bytes, DWORD size, LPDWORD written, LPOVERLAPPED overlapped)
{
    g_writeFileSizes.push_back(size);
    if (g_maxWritten && size > g_maxWritten)
        size = g_maxWritten;
    return g_writeFileHook->Original()(handle, bytes, size, written, overlapped);
}

class RecordedWriteFile : public ::testing::Test
{
protected:
    // The hook member is already in place when this body runs. The pointer has to be set before
    // the first write, because RecordingWriteFile reaches the real function through it.
    RecordedWriteFile()
    {
        g_writeFileSizes.clear();
        g_maxWritten = 0;
        g_writeFileHook = &hook;
    }
    ~RecordedWriteFile() override { g_writeFileHook = nullptr; }
    ImportHook<decltype(&::WriteFile)> hook{"WriteFile", &RecordingWriteFile};
};

TEST_F(RecordedWriteFile, LongTextReachesAPipeInPiecesOf65536Bytes)
{
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
    std::string received;
    // The text is far larger than the pipe's buffer, so without a second thread reading, Write
    // would block forever. The thread ends when the stream closes the write end, so the join has
    // to come after that block.
    std::thread reader([&] {
        char buffer[8192];
        DWORD read = 0;
        while (ReadFile(readEnd, buffer, sizeof(buffer), &read, nullptr) && read > 0)
            received.append(buffer, read);
    });
    const std::wstring text(150000, L'x');
    {
        NoCrtOutStreamHandle stream(writeEnd, true, Ansi, Ansi);
        stream.Write(std::wstring_view(text));
        EXPECT_FALSE(stream.Failed());
    }
    reader.join();
    CloseHandle(readEnd);
    // The last piece is the remainder, 150000 - 131072 = 18928 bytes.
    EXPECT_EQ(g_writeFileSizes, (std::vector<DWORD>{65536, 65536, 150000 - 2 * 65536}));
    EXPECT_EQ(received, std::string(150000, 'x'));
}

TEST_F(RecordedWriteFile, PartialWritesContinueWhereTheyStopped)
{
    // Each call takes at most 1000 bytes, so 2500 are asked for first, then the remaining 1500,
    // then 500. As 1000 is not a multiple of 26, a piece that was repeated or skipped would break
    // the run of letters.
    g_maxWritten = 1000;
    std::string expected;
    for (int i = 0; i < 2500; ++i)
        expected += static_cast<char>('a' + i % 26);
    EXPECT_EQ(WrittenToFile([&](NoCrtOutStream& s) { s.Write(std::string_view(expected)); }), expected);
    EXPECT_EQ(g_writeFileSizes, (std::vector<DWORD>{2500, 1500, 500}));
}

TEST_F(RecordedWriteFile, MissingHandleDiscardsEverything)
{
    // Both values that Windows uses for "no handle" count as missing. The text is dropped without
    // a single WriteFile call, and this is not a failure.
    for (HANDLE handle : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE})
    {
        NoCrtOutStreamHandle stream(handle, false, Ansi, Ansi);
        EXPECT_TRUE(stream.HasNoHandle());
        EXPECT_TRUE(stream.IsWide());
        stream.Write(std::wstring_view(L"text\n"));
        stream.Write(std::string_view("text\n"));
        stream.WriteLineEnd();
        EXPECT_FALSE(stream.Failed());
    }
    EXPECT_TRUE(g_writeFileSizes.empty());
}

int g_failuresLeft = 0;
DWORD g_failureCode = 0;

// Fails the next g_failuresLeft calls, each with a code one higher than the last, so a test can
// tell which failure was recorded.
BOOL WINAPI FailingWriteFile(HANDLE handle, LPCVOID bytes, DWORD size, LPDWORD written, LPOVERLAPPED overlapped)
{
    if (g_failuresLeft > 0)
    {
        --g_failuresLeft;
        SetLastError(g_failureCode++);
        return FALSE;
    }
    return g_writeFileHook->Original()(handle, bytes, size, written, overlapped);
}

TEST(NoCrtOutStreamFailure, FirstFailureIsRecordedAndTheRestStillWritten)
{
    TempFile file;
    {
        ImportHook<decltype(&::WriteFile)> hook("WriteFile", &FailingWriteFile);
        g_writeFileHook = &hook;
        // The two failures take "lost" and its line end, and the third call writes "kept". The
        // second failure reports ERROR_NO_DATA + 1, so finding ERROR_NO_DATA below proves that the
        // first one was kept.
        g_failuresLeft = 2;
        g_failureCode = ERROR_NO_DATA;
        NoCrtOutStreamHandle stream(file.OpenForWriting(), true, Ansi, Ansi);
        stream.Write(std::wstring_view(L"lost\nkept"));
        EXPECT_TRUE(stream.Failed());
        EXPECT_TRUE(stream.CallFailed());
        EXPECT_FALSE(stream.OutOfMemory());
        EXPECT_EQ(stream.FailedCall(), L"WriteFile()");
        EXPECT_EQ(stream.ErrorCode(), static_cast<DWORD>(ERROR_NO_DATA));
        // The hook is still installed here, so nothing may be written through it from now on.
        g_writeFileHook = nullptr;
    }
    EXPECT_EQ(file.Contents(), "kept");
}

std::vector<std::wstring> g_consolePieces;

// Copies each piece, since the caller's buffer need not outlive the call, and reports all of it as
// written so that the caller does not send a remainder.
BOOL WINAPI RecordingWriteConsoleW(HANDLE, const VOID* text, DWORD length, LPDWORD written, LPVOID)
{
    g_consolePieces.emplace_back(static_cast<const wchar_t*>(text), length);
    *written = length;
    return TRUE;
}

// Before Windows 8 console handles are the pseudo-handles with the low two bits set.
const HANDLE PseudoConsoleHandle = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(7));

// Asks the code under test which rule it follows on this system. Where the answer is no, the
// pseudo-handle cannot stand in for a console and the tests that need one skip.
bool PseudoHandlesAreConsoles()
{
    return IsConsoleHandle(PseudoConsoleHandle);
}

TEST(ConsoleHandle, FilesAndPipesAreNoConsoles)
{
    TempFile file;
    HANDLE handle = file.OpenForWriting();
    EXPECT_FALSE(IsConsoleHandle(handle));
    CloseHandle(handle);
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
    EXPECT_FALSE(IsConsoleHandle(writeEnd));
    CloseHandle(readEnd);
    CloseHandle(writeEnd);
}

TEST(ConsoleHandle, PseudoHandleRuleBeforeWindows8)
{
    if (!PseudoHandlesAreConsoles())
        GTEST_SKIP() << "Windows 8 or later: consoles are told by their device type";
    // 3 has both low bits set and is accepted. 0x10000003 has them too but is refused for its high
    // bit, and 4 is refused because its low bits are clear.
    EXPECT_TRUE(IsConsoleHandle(reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(3))));
    EXPECT_FALSE(IsConsoleHandle(reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x10000003))));
    EXPECT_FALSE(IsConsoleHandle(reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(4))));
}

TEST(ConsoleStream, WideTextGoesUnchangedInPiecesOf16384Characters)
{
    if (!PseudoHandlesAreConsoles())
        GTEST_SKIP() << "needs a handle the stream takes for a console";
    g_consolePieces.clear();
    ImportHook<decltype(&::WriteConsoleW)> hook("WriteConsoleW", &RecordingWriteConsoleW);
    NoCrtOutStreamHandle stream(PseudoConsoleHandle, false, Ansi, Ansi);
    ASSERT_TRUE(stream.IsConsole());
    EXPECT_TRUE(stream.IsWide());
    EXPECT_FALSE(stream.TranslatesLineEnds());

    // Nothing is translated here: the lone "\n" stays, U+4E00 survives, and a line end is just
    // "\n". Narrow text is still converted from its code page, so E9 arrives as U+00E9.
    stream.Write(std::wstring_view(L"a\nb\r\n\u4e00"));
    stream.WriteLineEnd();
    stream.Write(std::string_view("Caf\xe9\n"));
    EXPECT_EQ(g_consolePieces, (std::vector<std::wstring>{L"a\nb\r\n\u4e00", L"\n", L"Caf\u00e9\n"}));

    g_consolePieces.clear();
    std::wstring longText(40000, L'y');
    // Marks the first character of the second piece, so a split that is off by one in either
    // direction shows up. The third piece holds the remaining 40000 - 32768 = 7232 characters.
    longText[16384] = L'z';
    stream.Write(std::wstring_view(longText));
    ASSERT_EQ(g_consolePieces.size(), 3u);
    EXPECT_EQ(g_consolePieces[0], std::wstring(16384, L'y'));
    EXPECT_EQ(g_consolePieces[1], L'z' + std::wstring(16383, L'y'));
    EXPECT_EQ(g_consolePieces[2], std::wstring(40000 - 2 * 16384, L'y'));
    EXPECT_FALSE(stream.Failed());
}

BOOL WINAPI FailingWriteConsoleW(HANDLE, const VOID*, DWORD, LPDWORD, LPVOID)
{
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

TEST(ConsoleStream, FailureIsRecordedAsWriteConsole)
{
    if (!PseudoHandlesAreConsoles())
        GTEST_SKIP() << "needs a handle the stream takes for a console";
    ImportHook<decltype(&::WriteConsoleW)> hook("WriteConsoleW", &FailingWriteConsoleW);
    NoCrtOutStreamHandle stream(PseudoConsoleHandle, false, Ansi, Ansi);
    stream.Write(std::wstring_view(L"text"));
    EXPECT_TRUE(stream.CallFailed());
    // The recorded name has no W, unlike the function that is called.
    EXPECT_EQ(stream.FailedCall(), L"WriteConsole()");
    EXPECT_EQ(stream.ErrorCode(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

} // namespace
