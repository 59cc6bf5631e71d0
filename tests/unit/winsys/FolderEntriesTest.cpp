// The walk of one folder's entries: every entry once, "." and ".." left out, nothing below the folder listed,
// a link given as itself, and a listing that breaks off told apart from one that ended.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "winsys/FolderEntries.h"
#include "testsupport/ImportSeam.h"
#include "testsupport/TempDir.h"
#include "testsupport/UnixLink.h"

using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

enum class Kind
{
    File,
    Folder,
    FolderLink,
};

Kind KindOf(const Ravix::FolderEntry& entry)
{
    // Must be asked first, since a link to a folder is a folder too and would otherwise come out
    // as Kind::Folder.
    if (entry.IsLink() && entry.IsFolder())
        return Kind::FolderLink;
    return entry.IsFolder() ? Kind::Folder : Kind::File;
}

struct Listing
{
    bool opened = false;
    bool complete = false;
    // Keyed by name, so the order in which the file system gives the entries does not matter.
    std::map<std::wstring, Kind> entries;
    std::vector<std::wstring> wrongPaths; // entries whose path is not the folder and the name
    // Counts names given more than once, which the map alone would hide by keeping the first.
    int repeated = 0;
};

// Walks a folder to its end and gathers what the checks need. Complete is asked after Next has
// returned false, because only then is it known how the walk ended.
TN_SEAM_CALL Listing List(const std::wstring& folder, const std::wstring& pattern = L"*")
{
    Listing listing;
    Ravix::FolderEntries entries(folder, pattern);
    listing.opened = entries.Opened();
    for (Ravix::FolderEntry entry; entries.Next(entry);)
    {
        if (entry.path != folder + L"\\" + entry.name)
            listing.wrongPaths.push_back(entry.path);
        if (!listing.entries.emplace(entry.name, KindOf(entry)).second)
            ++listing.repeated;
    }
    listing.complete = entries.Complete();
    return listing;
}

using Links = std::vector<std::unique_ptr<testsupport::ScopedUnixLink>>;

// A failed assertion ends this helper only; the calling test is marked as failed but goes on.
void MakeFolder(const std::wstring& path)
{
    ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr)) << GetLastError();
}

TEST(FolderEntries, ListsEachEntryOfTheFolderOnlyAndLinksAsThemselves)
{
    const struct
    {
        const char* name;
        // Fills the folder of the row. Links are handed over to the caller's list, because one
        // destroyed at the end of this function would not be there for the walk.
        std::function<void(const std::wstring& folder, const std::wstring& outside, Links& links)> make;
        const wchar_t* pattern;
        std::map<std::wstring, Kind> expected;
    } cases[] = {
        {"empty", [](const std::wstring&, const std::wstring&, Links&) {}, L"*", {}},
        {"files and a nested folder, whose entries are not listed",
         [](const std::wstring& folder, const std::wstring&, Links&) {
             WriteFileBytes(folder + L"\\a.txt", "a");
             // Only the exact names "." and ".." are left out; another name that begins with a dot
             // is an ordinary entry.
             WriteFileBytes(folder + L"\\.hidden", "dot name");
             MakeFolder(folder + L"\\nested");
             WriteFileBytes(folder + L"\\nested\\inner.txt", "inner");
             MakeFolder(folder + L"\\nested\\deeper");
         },
         L"*",
         {{L"a.txt", Kind::File}, {L".hidden", Kind::File}, {L"nested", Kind::Folder}}},
        {"a link to a folder outside, whose entries are not listed",
         [](const std::wstring& folder, const std::wstring& outside, Links& links) {
             WriteFileBytes(folder + L"\\plain.txt", "plain");
             links.push_back(std::make_unique<testsupport::ScopedUnixLink>(outside, folder + L"\\linked"));
             ASSERT_TRUE(links.back()->Made());
         },
         L"*",
         {{L"plain.txt", Kind::File}, {L"linked", Kind::FolderLink}}},
        {"a pattern",
         [](const std::wstring& folder, const std::wstring&, Links&) {
             WriteFileBytes(folder + L"\\one.log", "1");
             WriteFileBytes(folder + L"\\two.log", "2");
             WriteFileBytes(folder + L"\\other.txt", "3");
             // A folder whose name fits the pattern is listed like a file, while other.txt is not.
             MakeFolder(folder + L"\\folder.log");
         },
         L"*.log",
         {{L"one.log", Kind::File}, {L"two.log", Kind::File}, {L"folder.log", Kind::Folder}}},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const std::wstring folder = dir.Join(L"walked");
        const std::wstring outside = dir.Join(L"outside");
        MakeFolder(folder);
        MakeFolder(outside);
        // Would appear in the listing if the walk went through the link into the outside folder.
        WriteFileBytes(outside + L"\\behind-the-link.txt", "not the folder's");
        // Declared after dir, so the links are destroyed before the temporary folder in which they
        // lie.
        Links links;
        row.make(folder, outside, links);
        const Listing listing = List(folder, row.pattern);
        // Holds for the empty folder too: no entries is a listing that opened and ended properly,
        // not a failure.
        EXPECT_TRUE(listing.opened);
        EXPECT_TRUE(listing.complete);
        EXPECT_EQ(listing.entries, row.expected);
        EXPECT_EQ(listing.repeated, 0);
        EXPECT_TRUE(listing.wrongPaths.empty()) << listing.wrongPaths.front();
    }
}

TEST(FolderEntries, AFolderThatCannotBeListedIsNeitherOpenedNorComplete)
{
    TempDir dir;
    WriteFileBytes(dir.Join(L"file"), "not a folder");
    // A name that does not exist and a file in place of a folder must look the same to the caller.
    for (const std::wstring& path : {dir.Join(L"missing"), dir.Join(L"file")})
    {
        SCOPED_TRACE(testing::PrintToString(path));
        const Listing listing = List(path);
        EXPECT_FALSE(listing.opened);
        EXPECT_FALSE(listing.complete);
        EXPECT_TRUE(listing.entries.empty());
    }
}

// The system's answers, changed through the seam: the second entry breaks the listing off, or an entry comes
// as a reparse point with its tag, or as a plain entry whose reserved word holds a stale value.
enum class Answer
{
    BreakAfterFirst,
    JunctionTag,
};
Answer answer;
// Counts the FindNextFileW calls while a listing is to break off; a test sets it back to 0 first.
int given = 0;
// The replacements are plain functions without state of their own, so they reach the original
// calls through these pointers. They point to hooks local to a test, which has to set them before
// it lists a folder.
testsupport::ImportHook<decltype(&::FindFirstFileW)>* firstHook = nullptr;
testsupport::ImportHook<decltype(&::FindNextFileW)>* nextHook = nullptr;

void Change(WIN32_FIND_DATAW* data)
{
    const std::wstring name = data->cFileName;
    if (name == L"junction")
    {
        data->dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        data->dwReserved0 = IO_REPARSE_TAG_MOUNT_POINT;
    }
    // The reserved word means something only when the reparse attribute is set. Here it gets a
    // link's tag without the attribute, and the walk must ignore it.
    if (name == L"plain")
        data->dwReserved0 = IO_REPARSE_TAG_SYMLINK;
}
HANDLE WINAPI ChangedFirst(LPCWSTR pattern, LPWIN32_FIND_DATAW data)
{
    const HANDLE find = firstHook->Original()(pattern, data);
    // The record is filled in on success only, so it is changed only then.
    if (find != INVALID_HANDLE_VALUE)
        Change(data);
    return find;
}
BOOL WINAPI ChangedNext(HANDLE find, LPWIN32_FIND_DATAW data)
{
    // FindFirstFileW has given one entry and the first call here gives a second; the call after
    // that fails. The error is not ERROR_NO_MORE_FILES, the mark of a normal end, and that
    // difference is what Complete has to notice.
    if (answer == Answer::BreakAfterFirst && ++given > 1)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!nextHook->Original()(find, data))
        return FALSE;
    Change(data);
    return TRUE;
}

TEST(FolderEntries, AListingBrokenOffIsNotComplete)
{
    TempDir dir;
    for (const wchar_t* name : {L"a", L"b", L"c", L"d"})
        WriteFileBytes(dir.Join(name), "x");
    answer = Answer::BreakAfterFirst;
    given = 0;
    testsupport::ImportHook<decltype(&::FindNextFileW)> next("FindNextFileW", &ChangedNext);
    nextHook = &next;
    const Listing listing = List(dir.Path());
    EXPECT_TRUE(listing.opened);
    EXPECT_FALSE(listing.complete);
    // At most two records reach the walk before the break, "." and ".." among them if they come
    // first, so all four files can never be listed.
    EXPECT_LT(listing.entries.size(), 4u);
}

TEST(FolderEntries, TheReparseTagIsGivenForAReparsePointOnly)
{
    TempDir dir;
    MakeFolder(dir.Join(L"junction"));
    WriteFileBytes(dir.Join(L"junction\\behind.txt"), "behind");
    WriteFileBytes(dir.Join(L"plain"), "plain");
    answer = Answer::JunctionTag;
    // Both functions are replaced, since either may deliver any of the entries; with one of them
    // alone the result would depend on the order in the folder.
    testsupport::ImportHook<decltype(&::FindFirstFileW)> first("FindFirstFileW", &ChangedFirst);
    testsupport::ImportHook<decltype(&::FindNextFileW)> next("FindNextFileW", &ChangedNext);
    firstHook = &first;
    nextHook = &next;
    std::map<std::wstring, DWORD> tags;
    std::map<std::wstring, bool> plainFolders;
    Ravix::FolderEntries entries(dir.Path());
    for (Ravix::FolderEntry entry; entries.Next(entry);)
    {
        tags[entry.name] = entry.reparseTag;
        plainFolders[entry.name] = entry.IsPlainFolder();
    }
    EXPECT_TRUE(entries.Complete());
    // Comparing the whole map also shows that behind.txt was not listed. The file plain has tag 0
    // despite the stale word in its record.
    EXPECT_EQ(tags, (std::map<std::wstring, DWORD>{{L"junction", IO_REPARSE_TAG_MOUNT_POINT}, {L"plain", 0}}));
    // The first is a folder but a reparse point, the second is no folder at all, so neither is a
    // plain folder.
    EXPECT_EQ(plainFolders, (std::map<std::wstring, bool>{{L"junction", false}, {L"plain", false}}));
}

} // namespace
