// The temporary folder read in full, and protected folders of their own below it.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <cwchar>
#include <functional>
#include <regex>
#include <set>
#include <vector>

#include "foundation/WException.h"
#include "winsys/ProtectedTempFolder.h"
#include "testsupport/DirectoryCreations.h"
#include "testsupport/ImportSeam.h"
#include "testsupport/ScopedVariable.h"
#include "testsupport/TempDir.h"

namespace {

// What GetTempPathW answers: the path, which grows by growBy characters after the first answer that did not
// fit (the variable changed between the calls); with growForever after every such answer.
std::wstring servedPath;
size_t growBy = 0;
bool growForever = false;
// One entry for each call, so its length is the number of tries the reader needed.
std::vector<DWORD> bufferSizes;

DWORD WINAPI ServeTempPath(DWORD size, LPWSTR buffer)
{
    bufferSizes.push_back(size);
    // Follows the two meanings of GetTempPathW's result: the size needed with the terminating null
    // when the buffer is too small, else the length without it.
    if (servedPath.size() + 1 > size)
    {
        const DWORD needed = static_cast<DWORD>(servedPath.size() + 1);
        // Grows after the answer was worked out, so that answer is already too small. With 300
        // characters and a growth of 50, a caller with a short buffer is told 301, then 351, and
        // only the third call fits.
        servedPath += std::wstring(growBy, L'g');
        growBy = growForever ? growBy : 0;
        return needed;
    }
    std::memcpy(buffer, servedPath.c_str(), (servedPath.size() + 1) * sizeof(wchar_t));
    return static_cast<DWORD>(servedPath.size());
}

// The hook covers this one call only, so the checks and the rest of the test see the real
// function.
TN_SEAM_CALL std::wstring ReadTemporaryFolder()
{
    testsupport::ImportHook<decltype(&::GetTempPathW)> hook("GetTempPathW", &ServeTempPath);
    return TemporaryFolder();
}

TN_SEAM_CALL std::wstring CreateFolder(const std::function<std::wstring()>& nextName, int attempts)
{
    return CreateProtectedTempFolder(nextName, attempts);
}

} // namespace

TEST(TemporaryFolder, APathLongerThanTheFirstBufferIsReadInFullEvenWhenItGrowsMeanwhile)
{
    struct Case
    {
        size_t length;
        size_t growth;
    };
    // A path of MAX_PATH characters is one too long for a buffer of MAX_PATH, because of the
    // terminating null.
    for (const Case c : {Case{10, 0}, Case{MAX_PATH, 0}, Case{300, 0}, Case{300, 50}, Case{2000, 700}})
    {
        // Three characters in front and one behind, so length - 4 in the middle gives the full
        // length: 3 + 6 + 1 for 10.
        servedPath = L"C:\\" + std::wstring(c.length - 4, L't') + L"\\";
        growBy = c.growth;
        bufferSizes.clear();
        const std::wstring read = ReadTemporaryFolder();
        EXPECT_EQ(read, servedPath) << c.length << " +" << c.growth;
        // A result sized by the answer that counts the terminating null would carry that null
        // inside the string.
        EXPECT_EQ(read.find(L'\0'), std::wstring::npos);
        // One try with the first buffer, one with the size asked for, and one more if the path
        // grew in between.
        EXPECT_LE(bufferSizes.size(), c.growth ? 3u : 2u);
    }
}

TEST(TemporaryFolder, APathThatKeepsGrowingIsGivenUp)
{
    servedPath = L"C:\\" + std::wstring(300, L't') + L"\\";
    growBy = 100;
    growForever = true;
    EXPECT_THROW(ReadTemporaryFolder(), SystemError);
    // Put back, because the other test of this reader expects the growth to stop after one step.
    growForever = false;
}

TEST(ProtectedTempFolder, TakesTheFirstFreeNameWithAProtectedAccessListAndGivesUpAfterTheAttempts)
{
    testsupport::TempDir temp;
    // The system looks at TMP and then at TEMP, so both are set to have the folders made inside
    // this test's own folder.
    testsupport::ScopedVariable tmp(L"TMP", temp.Path());
    testsupport::ScopedVariable temp2(L"TEMP", temp.Path());
    ASSERT_TRUE(CreateDirectoryW(temp.Join(L"taken-1").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(temp.Join(L"taken-2").c_str(), nullptr));
    int next = 0;
    // Gives taken-1, taken-2 and so on; the first two exist already, so the third is the first
    // free one.
    const auto names = [&next] { return L"taken-" + std::to_wstring(++next); };

    std::wstring folder;
    std::vector<testsupport::CreatedDirectory> calls;
    {
        testsupport::DirectoryCreations created;
        folder = CreateFolder(names, 5);
        calls = created.Calls();
    }
    EXPECT_EQ(folder, temp.Join(L"taken-3"));
    EXPECT_NE(GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES);
    // Two refused tries and one that worked. The access list is checked on all three, as it has to
    // be given with the creation itself and not added later.
    ASSERT_EQ(calls.size(), 3u);
    const BYTE inherited = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    for (const testsupport::CreatedDirectory& call : calls)
    {
        // A protected list takes over no entries from the parent folder, whatever that allows.
        EXPECT_TRUE(call.daclProtected);
        // Full access for the creator owner, the administrators and the local system, in this
        // order, passed on to files and folders made below.
        EXPECT_EQ(call.allowed, (std::vector<testsupport::AllowedAce>{{L"S-1-3-0", inherited, FILE_ALL_ACCESS},
                                                                      {L"S-1-5-32-544", inherited, FILE_ALL_ACCESS},
                                                                      {L"S-1-5-18", inherited, FILE_ALL_ACCESS}}));
    }

    // The names start over, and taken-3 exists now as well, so three tries meet three taken names.
    next = 0;
    try
    {
        CreateFolder(names, 3);
        ADD_FAILURE() << "every name was taken";
    }
    catch (const SystemError& failure)
    {
        EXPECT_EQ(failure.Code(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
        // The message names the last folder tried.
        EXPECT_NE(std::wstring(failure.Description()).find(L"'" + temp.Join(L"taken-3") + L"' failed"),
                  std::wstring::npos)
            << std::wstring(failure.Description());
    }
}

// Names nobody can make beforehand: 8 hexadecimal digits after the prefix, spread over all 32 bits.
TEST(RandomFolderName, IsThePrefixAndThirtyTwoRandomBits)
{
    std::set<std::wstring> names;
    bool aboveSixteenBits = false;
    for (int i = 0; i < 64; ++i)
    {
        const std::wstring name = RandomFolderName(L"Tandrel-");
        ASSERT_TRUE(std::regex_match(name, std::wregex(L"Tandrel-[0-9A-F]{8}"))) << name;
        // Skips the eight characters of the prefix and reads the digits. A value above 0xFFFF
        // needs a bit set in the upper half, which a 16-bit source could never give.
        aboveSixteenBits |= std::wcstoul(name.c_str() + 8, nullptr, 16) > 0xFFFF;
        names.insert(name);
    }
    EXPECT_TRUE(aboveSixteenBits);
    // With 32 random bits, two equal names among 64 have a chance of about one in two million.
    EXPECT_EQ(names.size(), 64u);
}
