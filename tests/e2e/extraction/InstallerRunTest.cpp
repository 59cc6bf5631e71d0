// The installer's own run: the package files of the running platform land in the installation folder,
// a damaged package ends the run with 150 leaving none of them, and a rollback leaves the machine as it was.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <map>
#include <string>
#include <vector>

#include "testsupport/MachineRead.h"
#include "testsupport/MachineSnapshot.h"
#include "testsupport/ProcessRunner.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestEnv.h"
#include "tests/e2e/ExpectedPackage.h"

namespace {

using testsupport::ContentOf;
using testsupport::FilesBelow;
using testsupport::TestEnv;

testsupport::ProcessResult RunInstaller(const std::wstring& installer, const std::wstring& arguments)
{
    return testsupport::RunCaptured(testsupport::QuoteArgument(installer) + L" " + arguments);
}

// A copy of the installer whose package resource holds only the first part of the stream.
std::wstring InstallerWithTruncatedPackage(const testsupport::TempDir& dir)
{
    const std::wstring original = TestEnv::InstallerPath();
    HMODULE image = LoadLibraryExW(original.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!image)
        throw std::runtime_error("cannot load the installer as data");
    HRSRC resource = FindResourceW(image, MAKEINTRESOURCEW(130), L"BINARY");
    if (!resource)
        throw std::runtime_error("the installer has no package resource");
    const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(image, resource)));
    const std::vector<BYTE> truncated(data, data + SizeofResource(image, resource) / 2);
    FreeLibrary(image);

    const std::wstring copy = dir.Join(L"TruncatedInst.exe");
    if (!CopyFileW(original.c_str(), copy.c_str(), FALSE))
        throw std::runtime_error("cannot copy the installer");
    HANDLE update = BeginUpdateResourceW(copy.c_str(), FALSE);
    if (!update || !UpdateResourceW(update, L"BINARY", MAKEINTRESOURCEW(130), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                    const_cast<BYTE*>(truncated.data()), static_cast<DWORD>(truncated.size())) ||
        !EndUpdateResourceW(update, FALSE))
        throw std::runtime_error("cannot replace the package resource");
    return copy;
}

testsupport::SnapshotAreas Areas(const std::wstring& installDir)
{
    testsupport::SnapshotAreas areas = testsupport::SnapshotAreas::Default();
    areas.Add(testsupport::FileArea{installDir, true, false});
    return areas;
}

// The product key is created before any installation operation and is not an operation of its own.
const std::vector<std::wstring> NotRolledBack = {L"HKLM*\\SOFTWARE\\Tandrel", L"HKLM*\\SOFTWARE\\Tandrel\\*"};

}  // namespace

TEST(InstallerRun, PutsExactlyThePlatformsFilesIntoTheFolder)
{
    // A file in place of the program-menu folder ends the run right after the marker file (101), so that
    // with -noRollback the unpacked files stay and no site gets registered.
    wchar_t programs[MAX_PATH];
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PROGRAMS, nullptr, 0, programs), S_OK);
    const std::wstring blocker = std::wstring(programs) + L"\\Tandrel SSH Server";
    testsupport::WriteFileBytes(blocker, "");
    const std::wstring installDir = L"C:\\TnExtract";
    const testsupport::ProcessResult run =
        RunInstaller(TestEnv::InstallerPath(), L"-acceptEULA -noRollback \"-installDir=" + installDir + L"\"");
    DeleteFileW(blocker.c_str());
    EXPECT_EQ(run.exitCode, 101u) << run.output;

    std::map<std::wstring, std::string> expected;
    std::vector<std::wstring> announced;
    for (const expected_package::File& file : expected_package::Files()) {
        if (!expected_package::ForThisPrefix(file))
            continue;
        expected[file.name] = ContentOf(expected_package::SourcePath(file));
        ASSERT_FALSE(expected[file.name].empty()) << "no bytes for " << testing::PrintToString(file.name);
        announced.push_back(L"Installing file '" + installDir + L"\\" + file.name + L"'");
    }
    expected[L"pelvarh.dir"] = "";
    announced.push_back(L"Installing file '" + installDir + L"\\pelvarh.dir'");

    const std::map<std::wstring, std::string> files = FilesBelow(installDir);
    EXPECT_EQ(files.size(), expected.size());
    for (const auto& [name, content] : expected) {
        const auto found = files.find(name);
        ASSERT_NE(found, files.end()) << std::string(name.begin(), name.end()) << " missing";
        EXPECT_TRUE(found->second == content) << std::string(name.begin(), name.end()) << " differs";
    }
    std::vector<std::wstring> installing;
    for (const std::wstring& line : testsupport::AnsiLines(run.output))
        if (line.rfind(L"Installing file '", 0) == 0)
            installing.push_back(line);
    EXPECT_EQ(installing, announced);
}

TEST(InstallerRun, TruncatedPackageEndsWith150AndLeavesNoFile)
{
    testsupport::TempDir dir;
    const std::wstring installer = InstallerWithTruncatedPackage(dir);
    const std::wstring installDir = L"C:\\TnTruncated";

    // With -noRollback the folders stay, but the unpacked files are removed all the same.
    const testsupport::ProcessResult kept =
        RunInstaller(installer, L"-acceptEULA -noRollback \"-installDir=" + installDir + L"\"");
    EXPECT_EQ(kept.exitCode, 150u) << kept.output;
    EXPECT_NE(kept.output.find("ERROR: Exception caught: LzmaDecode() failed: error 6"), std::string::npos)
        << kept.output;
    EXPECT_NE(kept.output.find("Rollback: removing previously created file 'C:\\TnTruncated\\uninst.exe'"),
              std::string::npos)
        << kept.output;
    EXPECT_TRUE(FilesBelow(installDir).empty());

    const std::wstring otherDir = L"C:\\TnTruncatedRollback";
    const testsupport::MachineSnapshot before = testsupport::MachineSnapshot::Take(Areas(otherDir));
    const testsupport::ProcessResult rolledBack =
        RunInstaller(installer, L"-acceptEULA \"-installDir=" + otherDir + L"\"");
    EXPECT_EQ(rolledBack.exitCode, 150u) << rolledBack.output;
    const testsupport::MachineSnapshot after = testsupport::MachineSnapshot::Take(Areas(otherDir));
    EXPECT_EQ(before.Diff(after, NotRolledBack), "");
    EXPECT_EQ(GetFileAttributesW(otherDir.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(InstallerRun, FailureAfterUnpackingLeavesTheMachineAsItWas)
{
    // The marker file's path is taken by a folder: the run ends at the overwrite question (104) after
    // unpacking the whole package.
    const std::wstring installDir = L"C:\\TnRollback";
    CreateDirectoryW(installDir.c_str(), nullptr);
    CreateDirectoryW((installDir + L"\\pelvarh.dir").c_str(), nullptr);
    const testsupport::MachineSnapshot before = testsupport::MachineSnapshot::Take(Areas(installDir));

    const testsupport::ProcessResult run =
        RunInstaller(TestEnv::InstallerPath(), L"-acceptEULA \"-installDir=" + installDir + L"\"");
    EXPECT_EQ(run.exitCode, 104u) << run.output;
    EXPECT_NE(run.output.find("Rollback: removing previously created file 'C:\\TnRollback\\uninst.exe'"),
              std::string::npos)
        << run.output;

    const testsupport::MachineSnapshot after = testsupport::MachineSnapshot::Take(Areas(installDir));
    EXPECT_EQ(before.Diff(after, NotRolledBack), "");
}
