/*
 * Checks snapshots of a registry key and a folder: how items are described, how two snapshots are
 * compared, and how one is saved and read back. The fixture gives each test a fresh key and a
 * temporary folder and registers both as the areas to record. A test changes them through the
 * helpers, takes a snapshot before and after, and compares the text of the difference. The exact
 * texts are part of what is tested, so a change of format has to be made here too.
 */
#include "testsupport/MachineSnapshot.h"
#include "testsupport/ScopedHandles.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const wchar_t* const TestKey = L"Software\\TnTest\\testsupport\\Snapshot";

class SnapshotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Removes what an interrupted earlier run may have left, since stray values would appear
        // in the snapshots.
        RegDeleteTreeW(HKEY_CURRENT_USER, TestKey);
        HKEY created = nullptr;
        ASSERT_EQ(
            RegCreateKeyExW(HKEY_CURRENT_USER, TestKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created, nullptr),
            ERROR_SUCCESS);
        key_.reset(created);
        areas_.Add(RegistryArea{HKEY_CURRENT_USER, TestKey}).Add(FileArea{dir_.Path(), true});
    }
    void TearDown() override
    {
        // The handle is closed before the key it refers to is deleted.
        key_.reset();
        RegDeleteTreeW(HKEY_CURRENT_USER, TestKey);
    }

    void Set(const wchar_t* name, DWORD type, const void* data, DWORD size)
    {
        ASSERT_EQ(RegSetValueExW(key_.get(), name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    }
    void SetText(const wchar_t* name, const std::wstring& text, DWORD type = REG_SZ)
    {
        // The size is in bytes and includes the terminator: "old" is (3 + 1) * 2 = 8.
        Set(name, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    MachineSnapshot Take() const { return MachineSnapshot::Take(areas_); }
    std::wstring KeyItem() const { return std::wstring(L"HKCU\\") + TestKey; }
    std::string KeyItemUtf8() const { return std::string("HKCU\\Software\\TnTest\\testsupport\\Snapshot"); }

    TempDir dir_;
    ScopedKey key_;
    SnapshotAreas areas_;
};

} // namespace

TEST_F(SnapshotTest, DescribesValuesByTypeAndData)
{
    // The compiler adds one more NUL to those written, which ends the list. The count is 10 + 1
    // characters, 1 for the empty element, 11 + 1, and the final 1: 25 characters or 50 bytes, the
    // size expected below.
    const wchar_t multi[] = L"\\??\\C:\\old\0\0!\\??\\C:\\new\0";
    const DWORD number = 300;
    const BYTE binary[] = {0x01, 0xAB};
    // The character after the data is not NUL: RegSetValueExW counts a NUL found there as the terminator
    // the caller forgot.
    const wchar_t unterminated[] = {L'a', L'b', L'x'};
    SetText(L"", L"default text");
    SetText(L"Path", L"%SystemRoot%\\x \"q\"", REG_EXPAND_SZ);
    Set(L"Pending", REG_MULTI_SZ, multi, sizeof(multi));
    Set(L"Count", REG_DWORD, &number, sizeof(number));
    Set(L"Blob", REG_BINARY, binary, sizeof(binary));
    // Passes two of the three characters, 4 bytes, so the stored string has no terminator.
    Set(L"Raw", REG_SZ, unterminated, 2 * sizeof(wchar_t));

    const MachineSnapshot snapshot = Take();
    const std::wstring key = KeyItem();
    // Quoted text has its backslashes and quotes escaped, so a single backslash in the data is two
    // in the description and four in these literals. Binary data is shown under its type number,
    // 3, and the unnamed value as "(default)".
    const std::map<std::wstring, std::wstring> expected{
        {key, L"key"},
        {key + L" : (default)", L"REG_SZ \"default text\""},
        {key + L" : Path", L"REG_EXPAND_SZ \"%SystemRoot%\\\\x \\\"q\\\"\""},
        {key + L" : Pending", L"REG_MULTI_SZ [\"\\\\??\\\\C:\\\\old\", \"\", \"!\\\\??\\\\C:\\\\new\"] (50 bytes)"},
        {key + L" : Count", L"REG_DWORD 300 (0x0000012C)"},
        {key + L" : Blob", L"type 3 [01 AB]"},
        {key + L" : Raw", L"REG_SZ \"ab\" (no terminator, 4 bytes)"},
    };
    for (const auto& [item, description] : expected)
    {
        SCOPED_TRACE(std::string(item.begin(), item.end()));
        // An assertion, because at() on the next line would throw for an absent item.
        ASSERT_EQ(snapshot.items.count(item), 1u);
        EXPECT_EQ(snapshot.items.at(item), description);
    }
}

TEST_F(SnapshotTest, DiffShowsAddedChangedAndRemovedRegistryItems)
{
    SetText(L"Kept", L"same");
    SetText(L"Changed", L"old");
    SetText(L"Removed", L"gone soon");
    const MachineSnapshot before = Take();

    SetText(L"Changed", L"new");
    ASSERT_EQ(RegDeleteValueW(key_.get(), L"Removed"), ERROR_SUCCESS);
    HKEY sub = nullptr;
    ASSERT_EQ(RegCreateKeyExW(key_.get(), L"Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(sub);
    const MachineSnapshot after = Take();

    const std::string k = KeyItemUtf8();
    // The marks are "~" for changed, "-" for removed and "+" for added. The lines are ordered by
    // item and not by mark: a blank sorts before a backslash, so the key's own values come ahead
    // of its subkey.
    EXPECT_EQ(before.Diff(after), "~ " + k +
                                      " : Changed: REG_SZ \"old\" -> REG_SZ \"new\"\n"
                                      "- " +
                                      k +
                                      " : Removed = REG_SZ \"gone soon\"\n"
                                      "+ " +
                                      k + "\\Sub = key\n");
    EXPECT_EQ(before.Diff(before), "");
}

TEST_F(SnapshotTest, DiffShowsFileChangesIncludingSameSizeContent)
{
    WriteFileBytes(dir_.Join(L"same-size.bin"), "abcd");
    WriteFileBytes(dir_.Join(L"removed.txt"), "x");
    const MachineSnapshot before = Take();

    // Still four bytes, so only the content hash can reveal this change.
    WriteFileBytes(dir_.Join(L"same-size.bin"), "abce");
    DeleteFileW(dir_.Join(L"removed.txt").c_str());
    ASSERT_TRUE(CreateDirectoryW(dir_.Join(L"new folder").c_str(), nullptr));
    WriteFileBytes(dir_.Join(L"new folder\\added.txt"), "hello");
    const MachineSnapshot after = Take();

    const std::string diff = before.Diff(after);
    // Reduces each line to its two-character mark and the text after its last backslash, because
    // the temporary folder's path differs from run to run. A line for "new folder\added.txt"
    // becomes "+ added.txt = file 5 bytes" and the hash.
    const std::vector<std::string> lines = [&] {
        std::vector<std::string> out;
        size_t start = 0;
        for (size_t end; (end = diff.find('\n', start)) != std::string::npos; start = end + 1)
            out.push_back(diff.substr(start, end - start).substr(0, 2) +
                          diff.substr(diff.rfind('\\', end) + 1, end - diff.rfind('\\', end) - 1));
        return out;
    }();
    ASSERT_EQ(lines.size(), 4u) << diff;
    EXPECT_EQ(lines[0].substr(0, 2), "+ ") << diff; // the new folder
    // The hash is written out in full here and in the next check, so another hash function would
    // fail both.
    EXPECT_EQ(lines[1], "+ added.txt = file 5 bytes hash A430D84680AABD0B") << diff;
    EXPECT_EQ(lines[2], "- removed.txt = file 1 bytes hash AF63F54C86021707") << diff;
    // Sixteen characters cover the mark, the name and the colon; the two hashes after them are not
    // compared.
    EXPECT_EQ(lines[3].substr(0, 16), "~ same-size.bin:") << diff;
}

TEST_F(SnapshotTest, ExclusionsLeaveMatchingItemsOut)
{
    const MachineSnapshot before = Take();
    SetText(L"Volatile", L"1");
    SetText(L"Important", L"1");
    WriteFileBytes(dir_.Join(L"log.txt"), "x");
    const MachineSnapshot after = Take();

    // Patterns are matched against the whole item, path included, hence the leading "*".
    // "SNAPSHOT" and "vol*" also show that letter case does not matter. Only "Important" is left
    // over.
    const std::string diff = before.Diff(after, {L"*\\SNAPSHOT : vol*", L"*\\log.???"});
    EXPECT_EQ(diff, "+ " + KeyItemUtf8() + " : Important = REG_SZ \"1\"\n");
}

TEST_F(SnapshotTest, SerializedSnapshotReadsBackEqual)
{
    // A letter outside ASCII and a tab must both survive the text form.
    SetText(L"Text", L"caf\u00E9 \t tab");
    WriteFileBytes(dir_.Join(L"f.txt"), "x");
    const MachineSnapshot taken = Take();
    const MachineSnapshot read = MachineSnapshot::Parse(taken.Serialize());
    EXPECT_EQ(taken.items, read.items);
}

TEST(WildcardMatch, MatchesLikeFileMasksWithoutCase)
{
    struct Case
    {
        const wchar_t* pattern;
        const wchar_t* text;
        bool matches;
    };
    // "*" may stand for nothing, "?" stands for exactly one character, and the pattern must cover
    // the whole text, so "*.txt" fails on "a.txt.bak". For "*x*y" on "axbxcy" the first "*" takes
    // "a" and the second "bxc".
    const Case cases[] = {
        {L"*", L"", true},
        {L"HKLM*\\Tandrel\\*", L"hklm(32)\\tandrel\\x", true},
        {L"a?c", L"abc", true},
        {L"a?c", L"ac", false},
        {L"*.txt", L"a.txt.bak", false},
        {L"*x*y", L"axbxcy", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WildcardMatch(c.pattern, c.text), c.matches) << std::wstring(c.pattern).size();
}
