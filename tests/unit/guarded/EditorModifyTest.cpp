/*
 * Runs the editors of system lists on lists in memory and checks both the resulting list and the
 * returned flag. Most cases are table rows that ExpectModify passes to an editor's Modify:
 * cancelling a pending deletion, adding or removing an authentication package, and redirecting
 * pending operations after a directory has moved. Pending operations are stored in pairs, a source
 * followed by a destination, and an empty destination means deletion. Older Windows versions are
 * played by a child process, which is judged by its exit code and output.
 */
#include "winsys/DeleteOnReboot.h"
#include "winsys/LsaAuthPackages.h"
#include "winsys/PendingDeleteOperations.h"
#include "tests/fixtures/guarded_editor/GuardedEditorProcess.h"
#include "tests/fixtures/guarded_editor/TestLists.h"

#include <gtest/gtest.h>

using namespace Ravix;

namespace {

struct ListCase
{
    const char* name;
    StringList before;
    StringList after;
    bool changed;
};

// googletest prints parameters through this operator, so a failing case is shown by its name.
std::ostream& operator<<(std::ostream& os, const ListCase& c)
{
    return os << c.name;
}

// Accepts an editor whose Modify changes the list in place and returns whether it did. The list is
// compared after a false result too, so an editor that reports no change must really have left the
// list alone.
template <class Editor> void ExpectModify(Editor& editor, const ListCase& c)
{
    StringList list = c.before;
    EXPECT_EQ(editor.Modify(list), c.changed);
    EXPECT_EQ(list, c.after);
}

// --- DeleteOnReboot, cancelling C:\DIR\A.DLL

class CancelModify : public testing::TestWithParam<ListCase>
{};

TEST_P(CancelModify, RemovesOnlyTheFilesDeletionPairs)
{
    // The path is in upper case while the lists spell it otherwise, so each match in the table
    // also depends on ignoring case.
    DeleteOnReboot editor(L"C:\\DIR\\A.DLL");
    ExpectModify(editor, GetParam());
}

// A deletion must go as a whole pair. If only the path were removed from "first of two pairs", the
// empty string left behind would pair up with the path of b.dll and shift everything after it. A
// rename of the same file stays, because its second element is not empty, and a last element
// without a partner is no pair and stays too. Names must match in full, so a.dll.bak is another
// file.
INSTANTIATE_TEST_SUITE_P(
    Lists, CancelModify,
    testing::Values(ListCase{"first of two pairs",
                             {LR"(\??\C:\dir\a.dll)", L"", LR"(\??\C:\dir\b.dll)", LR"(\??\C:\other\b.dll)"},
                             {LR"(\??\C:\dir\b.dll)", LR"(\??\C:\other\b.dll)"},
                             true},
                    ListCase{"only pair", {LR"(\??\C:\dir\a.dll)", L""}, {}, true},
                    ListCase{"rename of the file is kept",
                             {LR"(\??\C:\dir\a.dll)", LR"(\??\C:\dir\c.dll)"},
                             {LR"(\??\C:\dir\a.dll)", LR"(\??\C:\dir\c.dll)"},
                             false},
                    ListCase{"every deletion of it",
                             {LR"(\??\C:\dir\a.dll)", L"", LR"(\??\C:\x)", L"", LR"(\??\c:\Dir\A.dll)", L""},
                             {LR"(\??\C:\x)", L""},
                             true},
                    ListCase{"without the NT prefix", {LR"(C:\dir\a.dll)", L""}, {}, true},
                    ListCase{"other files",
                             {LR"(\??\C:\dir\a.dll.bak)", L"", LR"(\??\C:\a.dll)", L""},
                             {LR"(\??\C:\dir\a.dll.bak)", L"", LR"(\??\C:\a.dll)", L""},
                             false},
                    ListCase{"lone last element",
                             {LR"(\??\C:\x)", L"", LR"(\??\C:\dir\a.dll)"},
                             {LR"(\??\C:\x)", L"", LR"(\??\C:\dir\a.dll)"},
                             false},
                    ListCase{"empty", {}, {}, false}));

TEST(CancelModify, ComparesWithoutTheLongPathPrefix)
{
    // The editor's path has the Win32 prefix and the stored one the NT prefix, so both must be
    // disregarded for the two to match.
    DeleteOnReboot editor(LR"(\\?\C:\dir\a.dll)");
    ExpectModify(editor, {"long path", {LR"(\??\C:\dir\a.dll)", L""}, {}, true});
}

TEST(CancelModify, MakesARelativePathAbsolute)
{
    wchar_t current[MAX_PATH];
    ASSERT_NE(GetCurrentDirectoryW(MAX_PATH, current), 0u);
    DeleteOnReboot editor(L"no-such-file.dll");
    const std::wstring expected =
        std::wstring(current) + (current[wcslen(current) - 1] == L'\\' ? L"" : L"\\") + L"no-such-file.dll";
    EXPECT_EQ(editor.Path(), expected);
}

TEST(CancelModify, UsesTheLongFormOfAnExistingFile)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The name is too long for the 8.3 form, so a volume that keeps short names gives the file a
    // second, different one.
    const std::wstring file =
        std::wstring(temp) + L"tn-guarded-long-name-" + std::to_wstring(GetCurrentProcessId()) + L".dll";
    HANDLE created = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(created, INVALID_HANDLE_VALUE);
    CloseHandle(created);
    wchar_t shortPath[MAX_PATH];
    wchar_t longPath[MAX_PATH];
    // The results are kept in flags and asserted later, so that the file is deleted even if a
    // lookup fails.
    const bool haveShort = GetShortPathNameW(file.c_str(), shortPath, MAX_PATH) != 0;
    const bool haveLong = GetLongPathNameW(file.c_str(), longPath, MAX_PATH) != 0;
    // This has to happen before DeleteFileW, since Windows can look up the long form only while
    // the file exists.
    const std::wstring path = haveShort ? DeleteOnReboot(shortPath).Path() : L"";
    DeleteFileW(file.c_str());
    ASSERT_TRUE(haveShort && haveLong);
    // On a volume without short names both forms are the same, and the comparison below would
    // prove nothing.
    ASSERT_NE(std::wstring(shortPath), std::wstring(longPath)) << "no short name to convert";
    EXPECT_EQ(path, longPath);
}

// --- LsaAuthPackages on Windows NT 6.x (the prefix's own version)

struct LsaCase
{
    const char* name;
    LsaAuthPackages::OpCheck mode;
    std::wstring package;
    StringList before;
    StringList after;
    bool changed;
};

std::ostream& operator<<(std::ostream& os, const LsaCase& c)
{
    return os << c.name;
}

class LsaModify : public testing::TestWithParam<LsaCase>
{};

TEST_P(LsaModify, EditsTheListExactly)
{
    const LsaCase& c = GetParam();
    LsaAuthPackages editor(c.package, c.mode);
    ExpectModify(editor, {c.name, c.before, c.after, c.changed});
}

// Next to msv1_0 this makes a stored size of 9 + 60 = 69 characters, which is over 64 and must
// still be accepted on Windows NT 6.x.
const std::wstring LongName(60, L'p');

// Unlike paths, package names are compared exactly: MSV1_0 is added beside msv1_0, and removing X
// leaves x in place. A new name goes to the end, a name already present is not added again, and
// removal takes out every copy while the others keep their order.
INSTANTIATE_TEST_SUITE_P(
    Lists, LsaModify,
    testing::Values(
        LsaCase{"add", LsaAuthPackages::AddMode, L"x", {L"msv1_0"}, {L"msv1_0", L"x"}, true},
        LsaCase{"add present", LsaAuthPackages::AddMode, L"msv1_0", {L"msv1_0"}, {L"msv1_0"}, false},
        LsaCase{"add differs in case", LsaAuthPackages::AddMode, L"MSV1_0", {L"msv1_0"}, {L"msv1_0", L"MSV1_0"}, true},
        LsaCase{"add to empty", LsaAuthPackages::AddMode, L"x", {}, {L"x"}, true},
        LsaCase{
            "add beyond 64 characters", LsaAuthPackages::AddMode, LongName, {L"msv1_0"}, {L"msv1_0", LongName}, true},
        LsaCase{"remove every copy", LsaAuthPackages::RemoveMode, L"x", {L"a", L"x", L"b", L"x"}, {L"a", L"b"}, true},
        LsaCase{"remove absent", LsaAuthPackages::RemoveMode, L"x", {L"a"}, {L"a"}, false},
        LsaCase{"remove differs in case", LsaAuthPackages::RemoveMode, L"X", {L"x"}, {L"x"}, false}));

// --- LsaAuthPackages as an older Windows reports itself (in the fixture, whose version is patched)

struct LimitCase
{
    const char* name;
    int major;
    int minor;
    // The 9 is made up of msv1_0 with its null (7), the null after the added name (1) and the null
    // that ends the list (1).
    size_t nameLength; // added to [msv1_0]: stored size 9 + nameLength
    DWORD exitCode; // 1 added, 2 refused
};

std::ostream& operator<<(std::ostream& os, const LimitCase& c)
{
    return os << c.name;
}

class LsaStoredSizeLimit : public testing::TestWithParam<LimitCase>
{};

TEST_P(LsaStoredSizeLimit, AppliesUpToNt52)
{
    const LimitCase& c = GetParam();
    const std::wstring name(c.nameLength, L'n');
    // The version is given to a child process, so this process and its other tests keep the real
    // one.
    guarded_fixture::GuardedEditorProcess editor(
        {L"lsa-modify", std::to_wstring(c.major), std::to_wstring(c.minor), name, L"msv1_0"});
    DWORD exitCode = 0;
    ASSERT_TRUE(editor.Wait(30000, exitCode));
    EXPECT_EQ(exitCode, c.exitCode);
    // Carriage returns are dropped so that the whole output can be compared exactly.
    const std::string output = guarded_test::WithLineFeeds(editor.Output());
    if (c.exitCode == 2)
        EXPECT_EQ(output, "Too may authentication packages registered.\n");
    else
        EXPECT_EQ(output, "msv1_0\n" + std::string(c.nameLength, 'n') + "\n");
}

// A name of 55 characters gives 9 + 55 = 64, the largest size accepted up to version 5.2. With 56
// it is 65, which 5.0 and 5.2 refuse and 6.0 accepts. The case names become test names, so they
// may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Versions, LsaStoredSizeLimit,
                         testing::Values(LimitCase{"Server2003_64Characters", 5, 2, 55, 1},
                                         LimitCase{"Server2003_65Characters", 5, 2, 56, 2},
                                         LimitCase{"Windows2000_65Characters", 5, 0, 56, 2},
                                         LimitCase{"Vista_65Characters", 6, 0, 56, 1}),
                         [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

// --- ModifyPendingDeleteOperations after moving C:\Old to C:\New

class RetargetModify : public testing::TestWithParam<ListCase>
{};

// Only direct children of the moved directory are redirected: C:\Old\f.exe becomes C:\New\f.exe,
// but C:\Old\sub\g.dll stays as it is. A deletion of the directory itself is dropped, whereas a
// rename onto it is kept. C:\Older does not count as a match, although it begins with the same
// letters.
TEST_P(RetargetModify, FollowsTheMovedDirectory)
{
    ModifyPendingDeleteOperations editor(L"C:\\Old", L"C:\\New");
    ExpectModify(editor, GetParam());
}

// Entries match in any letter case and with or without the NT prefix, but a rewritten one always
// carries the prefix and loses a trailing backslash. In "removal then the next pair" the second
// pair moves into the place of the removed one and must not be skipped. Destinations are rewritten
// as well as sources, while an unrelated destination keeps its leading exclamation mark. A last
// element without a partner is left alone even if its path would match.
INSTANTIATE_TEST_SUITE_P(
    Lists, RetargetModify,
    testing::Values(
        ListCase{"direct child", {LR"(\??\C:\Old\f.exe)", L""}, {LR"(\??\C:\New\f.exe)", L""}, true},
        ListCase{"the directory itself", {LR"(\??\C:\Old)", L""}, {}, true},
        ListCase{"deeper child", {LR"(\??\C:\Old\sub\g.dll)", L""}, {LR"(\??\C:\Old\sub\g.dll)", L""}, false},
        ListCase{"letter case and no NT prefix", {LR"(c:\OLD\F.EXE)", L""}, {LR"(\??\C:\New\F.EXE)", L""}, true},
        ListCase{"trailing backslash", {LR"(\??\C:\Old\sub\)", L""}, {LR"(\??\C:\New\sub)", L""}, true},
        ListCase{"removal then the next pair",
                 {LR"(\??\C:\Old)", L"", LR"(\??\C:\Old\f)", L""},
                 {LR"(\??\C:\New\f)", L""},
                 true},
        ListCase{"rename source and destination",
                 {LR"(\??\C:\Old\a)", LR"(!\??\C:\x)", LR"(\??\C:\t)", LR"(\??\C:\Old\b)", LR"(\??\C:\u)", L""},
                 {LR"(\??\C:\New\a)", LR"(!\??\C:\x)", LR"(\??\C:\t)", LR"(\??\C:\New\b)", LR"(\??\C:\u)", L""},
                 true},
        ListCase{"rename destination in the last pair",
                 {LR"(\??\C:\t)", LR"(\??\C:\Old\b)"},
                 {LR"(\??\C:\t)", LR"(\??\C:\New\b)"},
                 true},
        ListCase{"rename onto the directory itself is kept",
                 {LR"(\??\C:\t)", LR"(\??\C:\Old)", LR"(\??\C:\Old\f)", L""},
                 {LR"(\??\C:\t)", LR"(\??\C:\Old)", LR"(\??\C:\New\f)", L""},
                 true},
        ListCase{"lone last element",
                 {LR"(\??\C:\a)", L"", LR"(\??\C:\Old\f)"},
                 {LR"(\??\C:\a)", L"", LR"(\??\C:\Old\f)"},
                 false},
        ListCase{"other directories",
                 {LR"(\??\C:\Older\f)", L"", LR"(\??\D:\Old\f)", L""},
                 {LR"(\??\C:\Older\f)", L"", LR"(\??\D:\Old\f)", L""},
                 false},
        ListCase{"empty", {}, {}, false}));

} // namespace
