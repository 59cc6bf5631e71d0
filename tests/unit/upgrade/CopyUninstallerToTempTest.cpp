// The uninstaller unpacked from the package into a new protected folder of the temporary folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <random>
#include <regex>

#include "foundation/WException.h"
#include "winsys/DeleteOnReboot.h"
#include "core/RunJournal.h"
#include "InstallLib/WriteFilesFromLzmaStream.h"
#include "upgrade/CopyUninstallerToTemp.h"
#include "testsupport/DirectoryCreations.h"
#include "testsupport/MachineRead.h"
#include "tests/fixtures/lzmaenc/TestContainer.h"
#include "UpgradeTestSupport.h"

namespace {

const std::string UninstallerContent = "the uninstaller's bytes";

// Bytes that do not compress, so that a cut through the stream falls inside this entry.
std::string Incompressible(size_t size)
{
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = char(random());
    return bytes;
}

// The uninstaller first, then a large entry of group 2; the stream is cut off in the middle of the large
// entry, so that only a decoding that stops after the uninstaller succeeds.
std::vector<BYTE> CutPackage()
{
    const Bytes raw = TestContainer()
                          .Entry("uninst.exe", UninstallerContent, 1)
                          .Entry("Draxel32.dll", Incompressible(1 << 20), 2)
                          .Raw();
    Bytes stream = CompressAlone(raw);
    stream.resize(stream.size() / 2);
    return stream;
}

class CopyUninstallerToTempTest : public ::testing::Test
{
protected:
    CopyUninstallerToTempTest() : tmp_(L"TMP", temp_.Path()), temp2_(L"TEMP", temp_.Path()) {}

    std::wstring TempPath() const { return temp_.Path(); }

    StateScope state_;
    testsupport::TempDir temp_;
    ScopedVariable tmp_;
    ScopedVariable temp2_;
};

TN_SEAM_CALL TempUninstaller Copy()
{
    return CopyUninstallerToTemp();
}

bool ScheduledForDeletion(const std::vector<std::wstring>& pending, const std::wstring& path, size_t& at)
{
    for (size_t i = 0; i + 1 < pending.size(); i += 2)
        if (_wcsicmp(pending[i].c_str(), (L"\\??\\" + path).c_str()) == 0 && pending[i + 1].empty())
        {
            at = i;
            return true;
        }
    return false;
}

TEST_F(CopyUninstallerToTempTest, UnpacksOnlyTheUninstallerIntoANewProtectedFolderAndStopsDecodingAfterIt)
{
    const std::vector<BYTE> stream = CutPackage();
    PackageResource resource(stream);
    testsupport::DirectoryCreations created;
    const TempUninstaller copy = Copy();

    EXPECT_TRUE(std::regex_match(
        copy.tempDir,
        std::wregex(std::regex_replace(TempPath(), std::wregex(LR"(\\)"), L"\\\\") + LR"(\\Tandrel-[0-9A-F]{8})")))
        << copy.tempDir;
    EXPECT_EQ(copy.uninstallerPath, copy.tempDir + L"\\uninst.exe");
    const std::vector<BYTE> content = ReadFileBytes(copy.uninstallerPath);
    EXPECT_EQ(std::string(content.begin(), content.end()), UninstallerContent);
    EXPECT_EQ(GetFileAttributesW((copy.tempDir + L"\\Draxel32.dll").c_str()), INVALID_FILE_ATTRIBUTES);

    ASSERT_EQ(created.Calls().size(), 1u);
    EXPECT_EQ(created.Calls()[0].path, copy.tempDir);
    const BYTE inherited = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    EXPECT_EQ(created.Calls()[0].allowed,
              (std::vector<testsupport::AllowedAce>{{L"S-1-3-0", inherited, FILE_ALL_ACCESS},
                                                    {L"S-1-5-32-544", inherited, FILE_ALL_ACCESS},
                                                    {L"S-1-5-18", inherited, FILE_ALL_ACCESS}}));
    EXPECT_TRUE(created.Calls()[0].daclProtected);

    // The file goes at the next restart, and its folder after it.
    const std::vector<std::wstring> pending = testsupport::PendingFileRenameOperations();
    size_t fileAt = 0;
    size_t folderAt = 0;
    EXPECT_TRUE(ScheduledForDeletion(pending, copy.uninstallerPath, fileAt));
    EXPECT_TRUE(ScheduledForDeletion(pending, copy.tempDir, folderAt));
    EXPECT_LT(fileAt, folderAt);
    Ravix::CancelDeleteOnReboot(copy.tempDir);
    Ravix::CancelDeleteOnReboot(copy.uninstallerPath);

    // The same stream cannot be unpacked as a whole.
    testsupport::TempDir full;
    RunJournal noJournal = RunJournal::Unrecorded();
    WriteFilesFromLzmaStream extraction(noJournal);
    EXPECT_THROW(extraction.Extract(InstallTargets{full.Path(), {}, {}, {}}, 1 | 2), WException);
}

TEST_F(CopyUninstallerToTempTest, FailuresNameTheStepAndTheCause)
{
    std::wstring error;
    {
        // No package resource in the test executable.
        try
        {
            CopyUninstallerToTemp();
        }
        catch (const WException& e)
        {
            error = e.Description();
        }
        EXPECT_EQ(error.rfind(L"Copying uninst.exe to temporary path failed: FindResourceW() failed: ", 0), 0u)
            << error;
    }
    {
        const std::wstring missing = TempPath() + L"\\missing";
        ScopedVariable tmp(L"TMP", missing);
        ScopedVariable temp(L"TEMP", missing);
        try
        {
            CopyUninstallerToTemp();
        }
        catch (const SystemError& e)
        {
            error = e.Description();
        }
        const std::wregex form(L"Creating temporary directory '" +
                               std::regex_replace(missing, std::wregex(LR"(\\)"), L"\\\\") +
                               LR"(\\Tandrel-[0-9A-F]{8}' failed: CreateDirectory\(\) failed: Windows error 3: .+)");
        EXPECT_TRUE(std::regex_match(error, form)) << error;
    }
}

// The temporary folder as GetTempPathW gives it when it is longer than the first buffer: the size it needs.
std::wstring longTempPath;

DWORD WINAPI LongTempPath(DWORD size, LPWSTR buffer)
{
    if (longTempPath.size() + 1 > size)
        return static_cast<DWORD>(longTempPath.size() + 1);
    std::memcpy(buffer, longTempPath.c_str(), (longTempPath.size() + 1) * sizeof(wchar_t));
    return static_cast<DWORD>(longTempPath.size());
}

TN_SEAM_CALL TempUninstaller CopyWithLongTempPath()
{
    testsupport::ImportHook<decltype(&::GetTempPathW)> hook("GetTempPathW", &LongTempPath);
    return CopyUninstallerToTemp();
}

// A temporary folder longer than the 265 characters of the first buffer is used in full.
TEST_F(CopyUninstallerToTempTest, ATemporaryFolderLongerThanThePathBufferIsUsedInFull)
{
    std::wstring longTemp = TempPath();
    while (longTemp.size() < 300)
    {
        longTemp += L"\\" + std::wstring(40, L'd');
        ASSERT_TRUE(CreateDirectoryW(longTemp.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    }
    longTempPath = longTemp + L"\\";
    const std::vector<BYTE> stream = CutPackage();
    PackageResource resource(stream);

    const TempUninstaller copy = CopyWithLongTempPath();

    EXPECT_EQ(copy.tempDir.substr(0, longTemp.size() + 9), longTemp + L"\\Tandrel-") << copy.tempDir;
    EXPECT_EQ(copy.tempDir.size(), longTemp.size() + 17);
    const std::vector<BYTE> content = ReadFileBytes(copy.uninstallerPath);
    EXPECT_EQ(std::string(content.begin(), content.end()), UninstallerContent);
    Ravix::CancelDeleteOnReboot(copy.uninstallerPath);
    Ravix::CancelDeleteOnReboot(copy.tempDir);
}

} // namespace
