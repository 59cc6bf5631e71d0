// Registry values read back by the tests: whole, even while another process changes them.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "testsupport/MachineRead.h"

namespace {

// Each test creates this key, and deletes it at its end.
const std::wstring ScratchKey = L"Software\\TnTest\\testsupport\\MachineRead";

// Lays out REG_MULTI_SZ data: each element with its NUL, then one more NUL for the list. An empty
// element is thus a lone NUL: {"a", ""} becomes four characters, "a" and three NULs, or 8 bytes. A
// reader that stops at the first double NUL would lose what follows an empty element.
std::vector<BYTE> MultiString(const std::vector<std::wstring>& elements)
{
    std::wstring text;
    for (const std::wstring& element : elements)
        text += element + L'\0';
    text += L'\0';
    const BYTE* bytes = reinterpret_cast<const BYTE*>(text.data());
    return std::vector<BYTE>(bytes, bytes + text.size() * sizeof(wchar_t));
}

// What the writing thread needs; it lives on the test's stack, so the thread must end before the
// test does.
struct Writer
{
    HKEY key;
    std::vector<BYTE> lists[2];
    // Set by the test and polled by the thread before each write.
    volatile LONG stop;
};

// Even rounds write lists[0], odd rounds lists[1], without a pause until stop is set.
DWORD WINAPI RewriteByTurns(void* context)
{
    auto* writer = static_cast<Writer*>(context);
    for (unsigned i = 0; !writer->stop; ++i)
        RegSetValueExW(writer->key, L"list", 0, REG_MULTI_SZ, writer->lists[i % 2].data(),
                       static_cast<DWORD>(writer->lists[i % 2].size()));
    return 0;
}

} // namespace

TEST(MachineRead, AMultiStringValueKeepsItsEmptyElements)
{
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_CURRENT_USER, ScratchKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        0);
    // One empty element stands in the middle, where it could be mistaken for the end of the list.
    const std::vector<std::wstring> pairs = {L"\\??\\C:\\a", L"", L"\\??\\C:\\b", L"!\\??\\C:\\c"};
    const std::vector<BYTE> data = MultiString(pairs);
    RegSetValueExW(key, L"list", 0, REG_MULTI_SZ, data.data(), static_cast<DWORD>(data.size()));
    EXPECT_EQ(testsupport::MultiStringValue(HKEY_CURRENT_USER, ScratchKey, L"list"), pairs);
    EXPECT_TRUE(testsupport::MultiStringValue(HKEY_CURRENT_USER, ScratchKey, L"missing").empty());
    RegCloseKey(key);
    RegDeleteTreeW(HKEY_CURRENT_USER, ScratchKey.c_str());
}

// Another thread rewrites the value, long and short by turns, while it is read many times.
TEST(MachineRead, AMultiStringValueChangedMeanwhileIsReadWhole)
{
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_CURRENT_USER, ScratchKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        0);
    const std::vector<std::wstring> shortList = {L"\\??\\C:\\short", L""};
    std::vector<std::wstring> longList;
    // 200 pairs make 400 elements, so the value's size changes greatly between writes and a size
    // asked for beforehand is soon out of date.
    for (int i = 0; i < 200; ++i)
        longList.insert(longList.end(), {L"\\??\\C:\\a rather long path\\" + std::to_wstring(i), L""});
    Writer writer{key, {MultiString(shortList), MultiString(longList)}, 0};
    writer.lists[0] = MultiString(shortList);
    // Written before the thread starts, so even the first read finds a complete list.
    RegSetValueExW(key, L"list", 0, REG_MULTI_SZ, writer.lists[0].data(), static_cast<DWORD>(writer.lists[0].size()));
    HANDLE thread = CreateThread(nullptr, 0, &RewriteByTurns, &writer, 0, nullptr);
    ASSERT_NE(thread, nullptr);

    int wrong = 0;
    for (int i = 0; i < 300; ++i)
    {
        const std::vector<std::wstring> read = testsupport::MultiStringValue(HKEY_CURRENT_USER, ScratchKey, L"list");
        // Adds 1 for a read that equals neither list, such as a mixture, a truncated list or an
        // empty result.
        wrong += read != shortList && read != longList;
    }
    InterlockedExchange(&writer.stop, 1);
    // The thread uses both the key and writer, so it is waited for, up to ten seconds, before the
    // key is closed.
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
    RegCloseKey(key);
    RegDeleteTreeW(HKEY_CURRENT_USER, ScratchKey.c_str());
    EXPECT_EQ(wrong, 0);
}
