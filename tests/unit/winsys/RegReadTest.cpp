/*
 * Checks how CRegRead turns stored bytes into a string, a string list or a number, and what it
 * reports when it cannot. Most tests store exact bytes through ScratchKey, read them back and
 * compare the result or the recorded code and function name; a seeded output shows that a failed
 * read leaves it untouched. The last tests change the value while it is being read, first through
 * a hooked RegQueryValueExW and then from a second thread, to show that a list comes back whole.
 */
#include "winsys/RegRead.h"
#include "winsys/RegWrite.h"
#include "testsupport/ImportSeam.h"
#include "ScratchKey.h"

#include <gtest/gtest.h>

using namespace Ravix;
using namespace std::string_literals;

namespace {

struct ReadFailure
{
    DWORD code;
    std::wstring function;
};

// Uses the recording form, which keeps the error instead of throwing it, and copies code and
// function name out because the reader ends with this call.
template <class Out> ReadFailure ReadFails(const ScratchKey& scratch, const wchar_t* name, Out& out)
{
    CRegRead<0, 0> read(scratch.Path(), name, out);
    return {read.ErrorCode(), read.FunctionName()};
}

} // namespace

TEST(RegRead, StringWithoutTerminatorFailsWithInvalidData)
{
    ScratchKey scratch;
    // The three characters are stored as exactly six bytes with no closing NUL, which the reader
    // must refuse rather than run past the data.
    scratch.SetText(L"v", REG_SZ, L"abc"s);
    std::wstring out = L"unchanged";
    const ReadFailure failure = ReadFails(scratch, L"v", out);
    EXPECT_EQ(DWORD(ERROR_INVALID_DATA), failure.code);
    EXPECT_EQ(L"RegQueryValueExW()", failure.function);
    EXPECT_EQ(L"unchanged", out);
}

TEST(RegRead, StringDataAndItsConversion)
{
    ScratchKey scratch;
    // Both the "expand" and "notExpanded" cases store text naming this variable; only the
    // REG_EXPAND_SZ one may come back with the directory filled in.
    SetEnvironmentVariableW(L"TN_WINSYS_TEST_DIR", L"C:\\expanded");
    struct Case
    {
        const wchar_t* name;
        DWORD type;
        // Raw bytes for the odd sizes. One byte is half a character and reads as an empty string;
        // the five bytes of "oddTail" are 'a', a NUL and half a character, and read as "a". In
        // "innerNul" the text ends at the first NUL although more follows.
        std::vector<BYTE> data;
        std::wstring expected;
    } cases[] = {
        {L"oneByte", REG_SZ, Bytes({'x'}), L""},
        {L"empty", REG_SZ, {}, L""},
        {L"oddTail", REG_SZ, Bytes({'a', 0, 0, 0, 'b'}), L"a"},
        {L"innerNul", REG_SZ, Bytes({'a', 0, 0, 0, 'b', 0, 0, 0}), L"a"},
        {L"expand", REG_EXPAND_SZ, {}, L"C:\\expanded\\x"},
        {L"notExpanded", REG_SZ, {}, L"%TN_WINSYS_TEST_DIR%\\x"},
    };
    for (Case& c : cases)
    {
        // Empty data marks the cases that store the variable text instead, except "empty", which
        // really stores zero bytes. The s suffix makes this a comparison of contents; two plain
        // pointers would compare addresses.
        if (c.data.empty() && c.name != L"empty"s)
            scratch.SetText(c.name, c.type, L"%TN_WINSYS_TEST_DIR%\\x"s + L'\0');
        else
            scratch.SetRaw(c.name, c.type, c.data);
        std::wstring out = L"unchanged";
        CRegRead<0, 0> read(scratch.Path(), c.name, out);
        EXPECT_TRUE(read.Succeeded()) << read.ErrorCode();
        EXPECT_EQ(c.expected, out) << std::string(c.name, c.name + wcslen(c.name));
        EXPECT_EQ(c.type, read.valueType);
    }
    // The variable belongs to the whole process, so it is removed again for the tests that follow.
    SetEnvironmentVariableW(L"TN_WINSYS_TEST_DIR", nullptr);
}

TEST(RegRead, SystemRootExpands)
{
    ScratchKey scratch;
    scratch.SetText(L"v", REG_EXPAND_SZ, L"%SystemRoot%\\x"s + L'\0');
    wchar_t windows[MAX_PATH];
    ASSERT_NE(0u, GetEnvironmentVariableW(L"SystemRoot", windows, MAX_PATH));
    std::wstring out;
    CRegRead<1, 0> read(scratch.Path(), L"v", out);
    EXPECT_EQ(std::wstring(windows) + L"\\x", out);
}

TEST(RegRead, StringListSplitsAtEachNul)
{
    ScratchKey scratch;
    struct Case
    {
        const wchar_t* name;
        // The s suffix keeps the NULs inside the literals; a plain pointer would end at the first
        // one. "a\0\0b\0\0" holds "a", an empty element and "b", and its last NUL closes the list.
        // "a\0" lacks that closing NUL and still gives one element, while one or two NULs alone
        // give no elements.
        std::wstring data;
        StringList expected;
    } cases[] = {
        {L"withEmpty", L"a\0\0b\0\0"s, {L"a", L"", L"b"}},
        {L"single", L"a\0"s, {L"a"}},
        {L"two", L"ab\0cd\0\0"s, {L"ab", L"cd"}},
        {L"oneNul", L"\0"s, {}},
        {L"twoNuls", L"\0\0"s, {}},
        {L"noData", L""s, {}},
        {L"leadingEmpty", L"\0x\0\0"s, {L"", L"x"}},
    };
    for (const Case& c : cases)
    {
        scratch.SetText(c.name, REG_MULTI_SZ, c.data);
        StringList out = {L"old"};
        CRegRead<1, 0> read(scratch.Path(), c.name, out);
        EXPECT_EQ(c.expected, out) << std::string(c.name, c.name + wcslen(c.name));
    }
}

TEST(RegRead, StringListWithoutTerminatorFails)
{
    ScratchKey scratch;
    // The last character is 'b', not a NUL, so the whole list is refused; the complete element "a"
    // before it is not handed out.
    scratch.SetText(L"v", REG_MULTI_SZ, L"a\0b"s);
    StringList out = {L"old"};
    const ReadFailure failure = ReadFails(scratch, L"v", out);
    EXPECT_EQ(DWORD(ERROR_INVALID_DATA), failure.code);
    EXPECT_EQ(L"RegQueryValueExW()", failure.function);
    EXPECT_EQ(StringList{L"old"}, out);
}

TEST(RegRead, EmptyListWrittenByTheLayerReadsBackEmpty)
{
    ScratchKey scratch;
    CRegWrite<1, 0> write(scratch.Key(), L"v", StringList{});
    DWORD type = 0;
    // An empty list is stored as two NUL characters, four bytes, the same form as the "twoNuls"
    // case above.
    EXPECT_EQ(Bytes({0, 0, 0, 0}), scratch.Raw(L"v", type));
    EXPECT_EQ(DWORD(REG_MULTI_SZ), type);
    StringList out = {L"old"};
    CRegRead<1, 0> read(scratch.Key(), L"v", out);
    EXPECT_TRUE(out.empty());
}

TEST(RegRead, ListRoundTrip)
{
    ScratchKey scratch;
    // The empty element in the middle must survive: it must not be taken for the end of the list.
    const StringList list = {L"\\??\\C:\\dir\\a.dll", L"", L"x"};
    CRegWrite<1, 0> write(scratch.Key(), L"v", list);
    StringList out;
    CRegRead<1, 0> read(scratch.Key(), L"v", out);
    EXPECT_EQ(list, out);
}

TEST(RegRead, NumbersInBothByteOrders)
{
    ScratchKey scratch;
    struct Case
    {
        const wchar_t* name;
        DWORD type;
        // The same bytes 0, 0, 1, 0 give 0x00000100 = 256 with the high byte first and 0x00010000
        // with the low byte first. In "longer" the first four bytes count, 1 + 2 * 256 = 0x201,
        // and the fifth is ignored.
        std::vector<BYTE> data;
        DWORD expected;
    } cases[] = {
        {L"bigEndian", REG_DWORD_BIG_ENDIAN, Bytes({0, 0, 1, 0}), 256},
        {L"littleEndian", REG_DWORD, Bytes({0, 0, 1, 0}), 0x10000},
        {L"longer", REG_DWORD, Bytes({1, 2, 0, 0, 9}), 0x201},
    };
    for (const Case& c : cases)
    {
        scratch.SetRaw(c.name, c.type, c.data);
        DWORD out = 0;
        CRegRead<1, 0> read(scratch.Key(), c.name, out);
        EXPECT_EQ(c.expected, out) << std::string(c.name, c.name + wcslen(c.name));
        EXPECT_EQ(c.type, read.valueType);
    }
}

TEST(RegRead, NumberShorterThanFourBytesFails)
{
    ScratchKey scratch;
    scratch.SetRaw(L"v", REG_DWORD, Bytes({1, 2, 3}));
    DWORD out = 77;
    const ReadFailure failure = ReadFails(scratch, L"v", out);
    EXPECT_EQ(DWORD(ERROR_INVALID_DATA), failure.code);
    EXPECT_EQ(77u, out);
}

TEST(RegRead, NumberReadAsStringFailsWithDatatypeShownInDecimal)
{
    ScratchKey scratch;
    CRegWrite<1, 0> write(scratch.Key(), L"v", DWORD(5));
    std::wstring out = L"unchanged";
    CRegRead<0, 0> read(scratch.Path(), L"v", out);
    EXPECT_EQ(DWORD(ERROR_INVALID_DATATYPE), read.ErrorCode());
    EXPECT_EQ(L"RegQueryValueExW()", read.FunctionName());
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test; the system's own wording after the code may vary with the language.
    EXPECT_EQ(0u, read.FailureText().rfind(L"RegQueryValueExW() failed: Windows error 1804", 0)) << read.FailureText();
    EXPECT_EQ(L"unchanged", out);
}

TEST(RegRead, UnacceptedTypesFail)
{
    ScratchKey scratch;
    scratch.SetText(L"text", REG_SZ, L"1\0"s);
    scratch.SetText(L"list", REG_MULTI_SZ, L"1\0\0"s);
    DWORD number = 0;
    StringList list;
    std::wstring text;
    // The stored type decides, not the content: the text "1" is not converted to a number, a
    // single string is not taken as a list, and a list is not taken as a string.
    EXPECT_EQ(DWORD(ERROR_INVALID_DATATYPE), ReadFails(scratch, L"text", number).code);
    EXPECT_EQ(DWORD(ERROR_INVALID_DATATYPE), ReadFails(scratch, L"text", list).code);
    EXPECT_EQ(DWORD(ERROR_INVALID_DATATYPE), ReadFails(scratch, L"list", text).code);
}

TEST(RegRead, MissingValueRaisesCode2)
{
    ScratchKey scratch;
    std::wstring out;
    try
    {
        CRegRead<1, 0> read(scratch.Path(), L"absent", out);
        // Reached only if the constructor returns, which the throwing form must not do for a
        // missing value.
        FAIL() << "no exception";
    }
    catch (const RegException& e)
    {
        EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), e.code);
        EXPECT_EQ(L"RegQueryValueExW()", e.function);
    }
}

TEST(RegRead, RecordingFormSkipsTheReadAfterAFailedOpen)
{
    std::wstring out = L"unchanged";
    CRegRead<0, 0> read(L"HKCU\\Software\\TnTest\\winsys\\NoSuchKey-5e21", L"v", out);
    // The name is that of the open, which shows that no later query overwrote the first error.
    EXPECT_EQ(L"RegOpenKeyExW()", read.FunctionName());
    EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), read.ErrorCode());
    EXPECT_EQ(L"unchanged", out);
}

TEST(RegRead, RootAndSubKeyForm)
{
    ScratchKey scratch;
    scratch.SetText(L"v", REG_SZ, L"value"s + L'\0');
    std::wstring out;
    CRegRead<1, 0> read(HKEY_CURRENT_USER, scratch.SubKey(), L"v", out);
    EXPECT_EQ(L"value", out);
    EXPECT_TRUE(read.isOpen);
}

TEST(RegRead, DataQueryFailureIsNamedRegQueryKeyEx)
{
    // The value grows before every query, so that no read with the size of the one before fits.
    ScratchKey scratch;
    scratch.SetText(L"v", REG_SZ, L"a\0"s);
    // Member functions of a local struct cannot use the automatic variables of the enclosing
    // function, so what Query needs is static.
    static HKEY grownKey;
    static std::wstring grown;
    grownKey = scratch.Key();
    grown = L"a";
    static decltype(&::RegQueryValueExW) original;
    struct Fake
    {
        static LONG WINAPI Query(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size)
        {
            // Six characters, 12 bytes, are added before the real query runs. The first call sees
            // "alonger" with its NUL, 16 bytes, and the next finds 28, so a buffer sized from the
            // earlier answer is too small on each attempt.
            grown += L"longer";
            RegSetValueExW(grownKey, L"v", 0, REG_SZ, reinterpret_cast<const BYTE*>(grown.c_str()),
                           static_cast<DWORD>((grown.size() + 1) * sizeof(wchar_t)));
            return original(key, name, reserved, type, data, size);
        }
    };
    testsupport::ImportHook<decltype(&::RegQueryValueExW)> hook("RegQueryValueExW", &Fake::Query);
    // Query calls through this pointer, so it must be set before the first read.
    original = hook.Original();
    std::wstring out = L"unchanged";
    CRegRead<0, 0> read(scratch.Path(), L"v", out);
    EXPECT_EQ(DWORD(ERROR_MORE_DATA), read.ErrorCode());
    // A failure while fetching the data carries this name, unlike a missing value, which is
    // reported under RegQueryValueExW().
    EXPECT_EQ(L"RegQueryKeyEx()", read.FunctionName());
    EXPECT_EQ(L"unchanged", out);
}

namespace {

StringList ListOf(size_t count, const std::wstring& element)
{
    return StringList(count, element);
}

std::vector<BYTE> Encoded(const StringList& list)
{
    return EncodeStringList(list);
}

// The value grows between the call that asks for its size and the one that reads it.
HKEY growingKey = nullptr;
// What the next size query leaves behind in the value; empty means that no change is due.
std::vector<BYTE> grownData;
decltype(&::RegQueryValueExW) realQuery = nullptr;

// Asks the real function first, so the caller gets the old size, and only then stores the larger
// data. Clearing grownData makes this happen once, so that a reader which tries again finds a
// value that stays still.
LONG WINAPI GrowAfterSizeQuery(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size)
{
    const LONG status = realQuery(key, name, reserved, type, data, size);
    if (!data && !grownData.empty())
    {
        RegSetValueExW(growingKey, name, 0, REG_MULTI_SZ, grownData.data(), static_cast<DWORD>(grownData.size()));
        grownData.clear();
    }
    return status;
}

// Rewrites "list" with its two lists by turns until stopped.
struct ListWriter
{
    // Opened and closed by the test, not by the thread.
    HKEY key;
    std::vector<BYTE> lists[2];
    // Zero while the thread is to go on; volatile makes the loop read it afresh on each turn.
    volatile LONG stop;
};

// Even turns store lists[0] and odd turns lists[1], without a pause, so that changes fall between
// a reader's size query and its data query.
DWORD WINAPI RewriteByTurns(void* context)
{
    auto* writer = static_cast<ListWriter*>(context);
    for (unsigned i = 0; !writer->stop; ++i)
        RegSetValueExW(writer->key, L"list", 0, REG_MULTI_SZ, writer->lists[i % 2].data(),
                       static_cast<DWORD>(writer->lists[i % 2].size()));
    return 0;
}

// Keeps the hook in place for this one read only. The caller must have set growingKey and
// grownData before; realQuery is filled in here, before the read needs it.
TN_SEAM_CALL ReadFailure ReadWhileItGrows(const ScratchKey& scratch, StringList& out)
{
    testsupport::ImportHook<decltype(&::RegQueryValueExW)> hook("RegQueryValueExW", &GrowAfterSizeQuery);
    realQuery = hook.Original();
    return ReadFails(scratch, L"list", out);
}

} // namespace

TEST(RegRead, AListThatGrowsBetweenSizeAndReadIsReadWhole)
{
    ScratchKey scratch;
    scratch.SetRaw(L"list", REG_MULTI_SZ, Encoded(ListOf(1, L"short")));
    growingKey = scratch.Key();
    grownData = Encoded(ListOf(50, L"a longer element"));
    StringList out;
    const ReadFailure result = ReadWhileItGrows(scratch, out);
    EXPECT_EQ(result.code, 0u) << std::string(result.function.begin(), result.function.end());
    EXPECT_EQ(out, ListOf(50, L"a longer element"));
}

// Another thread rewrites the list, long and short by turns, while it is read many times: every read gives
// one of the two lists whole.
TEST(RegRead, AListChangedByAnotherThreadIsAlwaysReadWhole)
{
    ScratchKey scratch;
    const StringList shortList = ListOf(1, L"short");
    const StringList longList = ListOf(400, L"an element of the long list");
    // Stored before the thread starts, so that even the first read finds a value.
    scratch.SetRaw(L"list", REG_MULTI_SZ, Encoded(shortList));
    HKEY writerKey = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, scratch.SubKey().c_str(), 0, KEY_SET_VALUE, &writerKey), 0);
    ListWriter writer{writerKey, {Encoded(shortList), Encoded(longList)}, 0};
    HANDLE thread = CreateThread(nullptr, 0, &RewriteByTurns, &writer, 0, nullptr);
    ASSERT_NE(thread, nullptr);

    int failures = 0;
    int torn = 0;
    DWORD firstCode = 0;
    for (int i = 0; i < 300; ++i)
    {
        StringList out;
        const ReadFailure result = ReadFails(scratch, L"list", out);
        if (result.code != 0)
        {
            ++failures;
            // Keeps the first error code for the message; later ones do not replace it.
            firstCode = firstCode ? firstCode : result.code;
        }
        else if (out != shortList && out != longList)
            ++torn;
    }
    // The thread uses writer, which lives on this stack, and writes through writerKey, so it is
    // told to stop and waited for before the key is closed.
    InterlockedExchange(&writer.stop, 1);
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
    RegCloseKey(writerKey);
    EXPECT_EQ(failures, 0) << "first error " << firstCode;
    EXPECT_EQ(torn, 0);
}
