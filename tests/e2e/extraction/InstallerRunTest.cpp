// The installer's own run: the package files of the running platform land in the installation folder,
// a damaged package ends the run with 150 leaving none of them, and a rollback leaves the machine as it was.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "testsupport/MachineRead.h"
#include "testsupport/MachineSnapshot.h"
#include "testsupport/ProcessRunner.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestEnv.h"
#include "tests/e2e/ExpectedPackage.h"
#include "tests/fixtures/lzmaenc/TestContainer.h"

namespace {

using testsupport::ContentOf;
using testsupport::FilesBelow;
using testsupport::TestEnv;

// Only the installer's path is quoted here; quotes within the arguments are up to the caller.
testsupport::ProcessResult RunInstaller(const std::wstring& installer, const std::wstring& arguments)
{
    return testsupport::RunCaptured(testsupport::QuoteArgument(installer) + L" " + arguments);
}

// The installer's resource "BINARY"/id.
std::vector<BYTE> InstallerResource(WORD id)
{
    // Loaded as data, the installer can have its resources read without any of its code being run.
    HMODULE image = LoadLibraryExW(TestEnv::InstallerPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!image)
        throw std::runtime_error("cannot load the installer as data");
    HRSRC resource = FindResourceW(image, MAKEINTRESOURCEW(id), L"BINARY");
    if (!resource)
    {
        // The module is released before the exception leaves, as nothing else would do it.
        FreeLibrary(image);
        throw std::runtime_error("the installer lacks a BINARY resource");
    }
    const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(image, resource)));
    // The resource pointer is valid only while the module is loaded, so the bytes are copied
    // before FreeLibrary.
    std::vector<BYTE> bytes(data, data + SizeofResource(image, resource));
    FreeLibrary(image);
    return bytes;
}

// A copy of the installer whose package resources (stream 130, integrity record 131) are replaced.
std::wstring InstallerWithPackage(const testsupport::TempDir& dir, const std::wstring& name,
                                  const std::vector<BYTE>& stream, const std::vector<BYTE>& record)
{
    const std::wstring copy = dir.Join(name);
    if (!CopyFileW(TestEnv::InstallerPath().c_str(), copy.c_str(), FALSE))
        throw std::runtime_error("cannot copy the installer");
    // FALSE keeps the resources already in the copy, so that all but the two replaced below stay
    // as they were.
    HANDLE update = BeginUpdateResourceW(copy.c_str(), FALSE);
    // The language is part of a resource's identity. Under a different one, UpdateResourceW would
    // add a second resource beside the existing one instead of replacing it.
    const WORD language = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    // The steps are chained so that the first failure stops the rest. The updates are merely
    // collected until EndUpdateResourceW writes them to the file; its FALSE means that they are
    // not discarded.
    if (!update ||
        !UpdateResourceW(update, L"BINARY", MAKEINTRESOURCEW(130), language, const_cast<BYTE*>(stream.data()),
                         static_cast<DWORD>(stream.size())) ||
        !UpdateResourceW(update, L"BINARY", MAKEINTRESOURCEW(131), language, const_cast<BYTE*>(record.data()),
                         static_cast<DWORD>(record.size())) ||
        !EndUpdateResourceW(update, FALSE))
        throw std::runtime_error("cannot replace the package resources");
    return copy;
}

// A copy of the installer whose package resource holds only the first part of the stream.
std::wstring InstallerWithTruncatedPackage(const testsupport::TempDir& dir)
{
    std::vector<BYTE> stream = InstallerResource(130);
    // The record passed along below still describes the complete stream, so the copy claims more
    // than it contains.
    stream.resize(stream.size() / 2);
    return InstallerWithPackage(dir, L"TruncatedInst.exe", stream, InstallerResource(131));
}

// Adds the installation folder to the default areas, so that a comparison of two snapshots covers
// that folder as well.
testsupport::SnapshotAreas Areas(const std::wstring& installDir)
{
    testsupport::SnapshotAreas areas = testsupport::SnapshotAreas::Default();
    areas.Add(testsupport::FileArea{installDir, true, false});
    return areas;
}

// The product key is created before any installation operation and is not an operation of its own.
const std::vector<std::wstring> NotRolledBack = {L"HKLM*\\SOFTWARE\\Tandrel", L"HKLM*\\SOFTWARE\\Tandrel\\*"};

} // namespace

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
    // Removed before the first check on the run, so that the blocker does not stay behind for
    // later tests whatever the outcome.
    DeleteFileW(blocker.c_str());
    EXPECT_EQ(run.exitCode, 101u) << run.output;

    std::map<std::wstring, std::string> expected;
    std::vector<std::wstring> announced;
    // One pass builds both the expected contents and the expected announcements. The latter are
    // compared in order, so the list of files has to follow the order in which the installer
    // writes them.
    for (const expected_package::File& file : expected_package::Files())
    {
        if (!expected_package::ForThisPrefix(file))
            continue;
        expected[file.name] = ContentOf(expected_package::SourcePath(file));
        // An empty expectation would be met by an empty installed file, so it stops the test here.
        ASSERT_FALSE(expected[file.name].empty()) << "no bytes for " << testing::PrintToString(file.name);
        announced.push_back(L"Installing file '" + installDir + L"\\" + file.name + L"'");
    }
    // The marker file does not come from the package list. It is expected to be empty and to be
    // announced last.
    expected[L"pelvarh.dir"] = "";
    announced.push_back(L"Installing file '" + installDir + L"\\pelvarh.dir'");

    const std::map<std::wstring, std::string> files = FilesBelow(installDir);
    // The equal count rules out additional files, and the loop below finds missing or different
    // ones. Together they show that the folder holds exactly the expected set.
    EXPECT_EQ(files.size(), expected.size());
    for (const auto& [name, content] : expected)
    {
        const auto found = files.find(name);
        ASSERT_NE(found, files.end()) << std::string(name.begin(), name.end()) << " missing";
        // Compared inside EXPECT_TRUE so that a mismatch does not print whole binary files into
        // the test log.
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
    // This line proves that a file had already been written when the data ran out, so the empty
    // folder below is the result of a removal.
    EXPECT_NE(kept.output.find("Rollback: removing previously created file 'C:\\TnTruncated\\uninst.exe'"),
              std::string::npos)
        << kept.output;
    EXPECT_TRUE(FilesBelow(installDir).empty());

    // A separate folder, because the run above leaves its own in place. That would spoil both the
    // comparison and the final check that the folder is gone.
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
    // Both folders are made before the snapshot and so belong to the state to be restored: the
    // rollback must remove the unpacked files but keep these.
    CreateDirectoryW(installDir.c_str(), nullptr);
    CreateDirectoryW((installDir + L"\\pelvarh.dir").c_str(), nullptr);
    const testsupport::MachineSnapshot before = testsupport::MachineSnapshot::Take(Areas(installDir));

    const testsupport::ProcessResult run =
        RunInstaller(TestEnv::InstallerPath(), L"-acceptEULA \"-installDir=" + installDir + L"\"");
    EXPECT_EQ(run.exitCode, 104u) << run.output;
    // Shows that unpacking had really taken place; otherwise an unchanged machine would say
    // nothing about the rollback.
    EXPECT_NE(run.output.find("Rollback: removing previously created file 'C:\\TnRollback\\uninst.exe'"),
              std::string::npos)
        << run.output;

    const testsupport::MachineSnapshot after = testsupport::MachineSnapshot::Take(Areas(installDir));
    EXPECT_EQ(before.Diff(after, NotRolledBack), "");
}

// Damaged packages, each with an integrity record that matches wherever the damage would otherwise hide
// behind the digest: the run ends with 150 and leaves no file of the package behind.
TEST(InstallerRun, DamagedPackagesEndWith150AndLeaveNoFile)
{
    testsupport::TempDir dir;
    const std::vector<BYTE> stream = InstallerResource(130);
    const std::vector<BYTE> record = InstallerResource(131);
    // The test reads bytes 32 to 35 of the record next, so any other size ends it here.
    ASSERT_EQ(record.size(), 36u);
    // The count is stored with its lowest byte first: 2C 01 00 00 gives 0x2C + 0x100 = 300. The
    // top byte is widened to unsigned before the shift, since as an int a value from 0x80 up would
    // run into the sign bit.
    const uint32_t entries = record[32] | record[33] << 8 | record[34] << 16 | uint32_t(record[35]) << 24;
    // The error is a part of the output to look for, not the whole of it. Where just the general
    // prefix is given, the exact message is left open.
    struct Case
    {
        const wchar_t* name;
        std::vector<BYTE> stream;
        std::vector<BYTE> record;
        std::string error;
    };
    std::vector<BYTE> lowered = stream;
    uint64_t declared = 0;
    // The declared size occupies bytes 5 to 12, lowest byte first, so it is read from the top byte
    // down. For example, 10 27 and six zeros give 10000; less 64 that is 9936, written back as D0
    // 26 and six zeros.
    for (int i = 7; i >= 0; --i)
        declared = (declared << 8) | lowered[5 + i];
    declared -= 64;
    for (int i = 0; i < 8; ++i)
        lowered[5 + i] = static_cast<BYTE>(declared >> (8 * i));
    // Each copy gets a single flipped bit, in the header, in the middle and in the last byte. XOR
    // changes the byte whatever its value, so the damage is certain.
    std::vector<BYTE> header = stream, middle = stream, end = stream;
    header[1] ^= 0x01;
    middle[middle.size() / 2] ^= 0x08;
    end[end.size() - 1] ^= 0x01;
    // The first two cases carry a newly computed record, so that the digest matches and a later
    // check has to find the fault; the second has a count one too high. The other three keep the
    // original record, which no longer fits their stream.
    const std::vector<Case> cases = {
        {L"LoweredSize.exe", lowered, IntegrityRecordFor(lowered),
         "ERROR: Exception caught: WriteFilesFromLzmaStream: the package data ends inside a message"},
        {L"WrongCount.exe", stream, IntegrityRecordFor(stream, 1),
         "ERROR: Exception caught: WriteFilesFromLzmaStream: the package holds " + std::to_string(entries) +
             " entries, its integrity record " + std::to_string(entries + 1)},
        {L"DamagedHeader.exe", header, record,
         "ERROR: Exception caught: WriteFilesFromLzmaStream: the package is damaged"},
        {L"DamagedMiddle.exe", middle, record, "ERROR: Exception caught: "},
        {L"DamagedEnd.exe", end, record, "ERROR: Exception caught: "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        const std::wstring installer = InstallerWithPackage(dir, c.name, c.stream, c.record);
        // The cases can share one folder because each must end with it gone, as the last check of
        // the loop verifies. The snapshot is nevertheless taken anew for each case.
        const std::wstring installDir = L"C:\\TnDamaged";
        const testsupport::MachineSnapshot before = testsupport::MachineSnapshot::Take(Areas(installDir));
        const testsupport::ProcessResult run =
            RunInstaller(installer, L"-acceptEULA \"-installDir=" + installDir + L"\"");
        EXPECT_EQ(run.exitCode, 150u) << run.output;
        EXPECT_NE(run.output.find(c.error), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("installation completed"), std::string::npos) << run.output;
        const testsupport::MachineSnapshot after = testsupport::MachineSnapshot::Take(Areas(installDir));
        EXPECT_EQ(before.Diff(after, NotRolledBack), "");
        EXPECT_EQ(GetFileAttributesW(installDir.c_str()), INVALID_FILE_ATTRIBUTES);
    }
}
