// Extraction with group bit 16: progress lines, uninstall commands, overwrite confirmation, file errors
// that end the run, and the rollback of the unpacked files.
#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/WException.h"
#include "core/InstallerState.h"
#include "core/SilentExit.h"
#include "InstallLib/WriteFilesFromLzmaStream.h"
#include "testsupport/ConsoleCapture.h"
#include "testsupport/DiskFullWrites.h"
#include "testsupport/TempDir.h"
#include "tests/fixtures/lzmaenc/TestContainer.h"
#include "ExtractionFixture.h"

namespace {

using FileMap = std::map<std::wstring, std::string>;
using Lines = std::vector<std::wstring>;

// Neither entry names a group, which puts both in group 16, installation mode. Their order matters
// to the tests: "a.exe" is written first, and rollback goes the other way. The second one needs an
// existing TermInfo folder.
Bytes TwoFiles()
{
    return CompressAlone(TestContainer().Entry("a.exe", "A").Entry("TermInfo\\b", "B").Raw());
}

// The exit code of a SilentExit, or 0 when the extraction returns.
DWORD Extract(WriteFilesFromLzmaStream& operation, const Bytes& stream, const InstallTargets& targets,
              DWORD groups = WriteFilesFromLzmaStream::AllGroups)
{
    // Only SilentExit becomes a return value. An InstallError passes through and fails the calling
    // test, so tests that expect one call ExtractFromMemory themselves.
    try
    {
        operation.ExtractFromMemory(stream.data(), stream.size(), targets, groups);
    }
    catch (const SilentExit& exit)
    {
        return exit.exitCode;
    }
    return 0;
}

} // namespace

class InstallationModeTest : public ExtractionTest
{
protected:
    void SetUp() override
    {
        ExtractionTest::SetUp();
        // Extraction does not create missing folders; without this one the second file of TwoFiles
        // would end the run with 109.
        CreateDirectoryW(dir.Join(L"TermInfo").c_str(), nullptr);
    }
};

TEST_F(InstallationModeTest, AnnouncesEachFileAndRecordsItsUninstallCommand)
{
    testsupport::ConsoleCapture console;
    WriteFilesFromLzmaStream operation(noJournal);
    EXPECT_EQ(Extract(operation, TwoFiles(), Targets()), 0u);
    operation.Commit();
    const std::wstring a = dir.Join(L"a.exe"), b = dir.Join(L"TermInfo\\b");
    EXPECT_EQ(console.Lines(), (Lines{L"Installing file '" + a + L"'", L"Installing file '" + b + L"'"}));
    // Each command begins with a blank and is quoted as a whole, so a path with blanks stays one
    // argument. The commands are in the order of writing.
    EXPECT_EQ(InstallerState().uninstallCommands, L" \"-delFile=" + a + L"\" \"-delFile=" + b + L"\"");
    EXPECT_EQ(Files(), (FileMap{{L"a.exe", "A"}, {L"TermInfo\\b", "B"}}));
}

TEST_F(InstallationModeTest, OutsideInstallationModeNothingIsAnnouncedOrRecorded)
{
    testsupport::ConsoleCapture console;
    WriteFilesFromLzmaStream operation(noJournal);
    // Group 8 alone, in the entry and in the mask, leaves out bit 16 and with it installation
    // mode.
    const Bytes stream = CompressAlone(TestContainer().Entry("a.exe", "A", 8).Raw());
    EXPECT_EQ(Extract(operation, stream, Targets(), 8), 0u);
    operation.Commit();
    EXPECT_TRUE(console.Lines().empty());
    EXPECT_EQ(InstallerState().uninstallCommands, L"");
    EXPECT_EQ(Files(), (FileMap{{L"a.exe", "A"}}));
}

TEST_F(InstallationModeTest, DestructionRemovesTheFilesNewestFirst)
{
    testsupport::ConsoleCapture console;
    {
        WriteFilesFromLzmaStream operation(noJournal);
        // There is no Commit in this block, so the operation rolls back when the block ends.
        ASSERT_EQ(Extract(operation, TwoFiles(), Targets()), 0u);
        // Drops the "Installing file" lines, so that the exact comparison below sees only what the
        // destructor prints.
        console.Clear();
    }
    EXPECT_EQ(console.Lines(), (Lines{L"Rollback: removing previously created file '" + dir.Join(L"TermInfo\\b") + L"'",
                                      L"Rollback: removing previously created file '" + dir.Join(L"a.exe") + L"'"}));
    EXPECT_TRUE(Files().empty());
}

TEST_F(InstallationModeTest, CommittedOrNoRollbackKeepsTheFiles)
{
    for (bool commit : {true, false})
    {
        SCOPED_TRACE(commit ? "committed" : "-noRollback");
        // The files of the first round stay on purpose. In a shared folder the second round would
        // meet them as existing files and end with 104.
        testsupport::TempDir target;
        CreateDirectoryW(target.Join(L"TermInfo").c_str(), nullptr);
        // Exactly one of the two protections is active per round: Commit with noRollback off, or
        // noRollback on without Commit.
        InstallerState().noRollback = !commit;
        testsupport::ConsoleCapture console;
        {
            WriteFilesFromLzmaStream operation(noJournal);
            ASSERT_EQ(Extract(operation, TwoFiles(), InstallTargets{target.Path(), {}, {}, {}}), 0u);
            if (commit)
                operation.Commit();
            // What is captured from here on comes from the destructor, and it must print nothing.
            console.Clear();
        }
        EXPECT_TRUE(console.Lines().empty());
        EXPECT_EQ(FilesBelow(target.Path()), (FileMap{{L"a.exe", "A"}, {L"TermInfo\\b", "B"}}));
    }
}

TEST_F(InstallationModeTest, ExistingFileEndsTheRunWith104WithoutForce)
{
    testsupport::WriteFileBytes(dir.Join(L"a.exe"), "kept");
    testsupport::ConsoleCapture console;
    {
        WriteFilesFromLzmaStream operation(noJournal);
        // "a.exe" is the first entry, so the run ends before "TermInfo\b" is reached.
        EXPECT_EQ(Extract(operation, TwoFiles(), Targets()), 104u);
    }
    const Lines lines = console.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], L"ERROR: The specified file already exists");
    // Checked after the destructor has run: rollback must not delete a file that this operation
    // did not create.
    EXPECT_EQ(Files(), (FileMap{{L"a.exe", "kept"}}));
    EXPECT_EQ(InstallerState().uninstallCommands, L"");
}

TEST_F(InstallationModeTest, ExistingFileIsOverwrittenWithForce)
{
    InstallerState().force = true;
    testsupport::WriteFileBytes(dir.Join(L"a.exe"), "old content");
    testsupport::ConsoleCapture console;
    WriteFilesFromLzmaStream operation(noJournal);
    EXPECT_EQ(Extract(operation, TwoFiles(), Targets()), 0u);
    operation.Commit();
    const Lines lines = console.Lines();
    ASSERT_GE(lines.size(), 2u);
    // The same text as without -force, now as a warning, and extraction goes on.
    EXPECT_EQ(lines[1], L"Warning: The specified file already exists");
    // Only "a.exe" existed beforehand, so there is one warning for two files.
    EXPECT_EQ(InstallerState().warnings, 1u);
    EXPECT_EQ(Files(), (FileMap{{L"a.exe", "A"}, {L"TermInfo\\b", "B"}}));
}

// A forced overwrite that is rolled back puts back what it overwrote: the files belong to someone else.
TEST_F(InstallationModeTest, RolledBackOverwritePutsTheOverwrittenFilesBack)
{
    InstallerState().force = true;
    // The last entry lies in a folder that does not exist. It fails only after two files have been
    // overwritten and one has been newly created, so rollback has both kinds to undo.
    const Bytes stream = CompressAlone(TestContainer()
                                           .Entry("a.exe", "A")
                                           .Entry("TermInfo\\b", "B")
                                           .Entry("c.dll", "C")
                                           .Entry("missing\\d", "D")
                                           .Raw());
    testsupport::WriteFileBytes(dir.Join(L"a.exe"), "other site's a");
    testsupport::WriteFileBytes(dir.Join(L"c.dll"), "other site's c");
    testsupport::ConsoleCapture console;
    {
        WriteFilesFromLzmaStream operation(noJournal);
        EXPECT_EQ(Extract(operation, stream, Targets()), 109u); // "missing\d" cannot be created
    }
    // The overwritten files have their old content again, while "TermInfo\b", which was new, is
    // gone.
    EXPECT_EQ(Files(), (FileMap{{L"a.exe", "other site's a"}, {L"c.dll", "other site's c"}}));
    const Lines lines = console.Lines();
    // Searched for rather than compared by position, because warnings and other rollback lines are
    // captured too.
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), L"Rollback: restoring overwritten file '" + dir.Join(L"c.dll") + L"'"),
        lines.end());

    // Kept, the new files replace the old ones and nothing of the old ones is left beside them.
    const Bytes complete = CompressAlone(TestContainer().Entry("a.exe", "A").Entry("c.dll", "C").Raw());
    {
        WriteFilesFromLzmaStream operation(noJournal);
        EXPECT_EQ(Extract(operation, complete, Targets()), 0u);
        operation.Commit();
    }
    // The exact map also proves that no saved copy of an old file remains in the folder.
    EXPECT_EQ(Files(), (FileMap{{L"a.exe", "A"}, {L"c.dll", "C"}}));

    // With -noRollback the new files stay.
    InstallerState().noRollback = true;
    testsupport::WriteFileBytes(dir.Join(L"a.exe"), "other site's a");
    {
        WriteFilesFromLzmaStream operation(noJournal);
        EXPECT_EQ(Extract(operation, stream, Targets()), 109u);
    }
    // The run failed and was not committed, yet the new content stays. If the file were missing,
    // the lookup would give an empty string and the comparison would fail.
    EXPECT_EQ(Files()[L"a.exe"], "A");
}

TEST_F(InstallationModeTest, CreateFailureEndsTheRunWith109AndTheDestructorRemovesTheRest)
{
    // The first entry succeeds, so there is a file to clean up when the second one fails.
    const Bytes stream = CompressAlone(TestContainer().Entry("a.exe", "A").Entry("missing\\b", "B").Raw());
    testsupport::ConsoleCapture console;
    {
        WriteFilesFromLzmaStream operation(noJournal);
        EXPECT_EQ(Extract(operation, stream, Targets()), 109u);
        // In installation mode the failure itself leaves "a.exe" in place; it goes only when the
        // operation is destroyed, which the check after the block confirms.
        EXPECT_EQ(Files(), (FileMap{{L"a.exe", "A"}}));
    }
    const std::wstring text = console.Text();
    // Windows error 3 means that the path was not found.
    EXPECT_NE(text.find(L"ERROR: Creating file failed: CreateFile() failed: Windows error 3"), std::wstring::npos)
        << text;
    EXPECT_TRUE(Files().empty());
}

TEST_F(InstallationModeTest, CreateFailureOutsideInstallationModeRaisesAndRemovesAtOnce)
{
    const Bytes stream = CompressAlone(TestContainer().Entry("a.exe", "A", 8).Entry("missing\\b", "B", 8).Raw());
    WriteFilesFromLzmaStream operation(noJournal);
    std::wstring error;
    try
    {
        // The mask 4 | 8 is 12, without bit 16, so the failure arrives as an InstallError and not
        // as a SilentExit.
        operation.ExtractFromMemory(stream.data(), stream.size(), Targets(), 4 | 8);
    }
    catch (const InstallError& e)
    {
        error = e.Description();
    }
    const std::wstring prefix = L"Error creating target installation file '" + dir.Join(L"missing\\b") +
                                L"' - CreateFile() failed: Windows error 3";
    // Only the part up to the error number is compared; whatever follows it is left open. A
    // description that is too short fails the comparison without throwing.
    EXPECT_EQ(error.substr(0, prefix.size()), prefix);
    // The operation still exists here, so the failing extraction has removed "a.exe" itself.
    EXPECT_TRUE(Files().empty());
}

TEST_F(InstallationModeTest, WriteFailureInBothModes)
{
    // The same file in group 16 and in group 8, so that one write error can be seen in both modes.
    const Bytes install = CompressAlone(TestContainer().Entry("a.exe", "A").Raw());
    const Bytes other = CompressAlone(TestContainer().Entry("a.exe", "A", 8).Raw());
    testsupport::ConsoleCapture console;
    {
        // Has to outlive both operations below, since each must run into the full disk, Windows
        // error 112.
        const testsupport::DiskFullWrites diskFull;
        {
            WriteFilesFromLzmaStream operation(noJournal);
            EXPECT_EQ(Extract(operation, install, Targets()), 109u);
        }
        EXPECT_NE(console.Text().find(L"ERROR: Writing file failed: WriteFile() failed: Windows error 112"),
                  std::wstring::npos)
            << console.Text();
        // The file had been created before the write failed; the destructor at the end of the
        // inner block has removed it.
        EXPECT_TRUE(Files().empty());

        WriteFilesFromLzmaStream operation(noJournal);
        std::wstring error;
        try
        {
            operation.ExtractFromMemory(other.data(), other.size(), Targets(), 8);
        }
        catch (const InstallError& e)
        {
            error = e.Description();
        }
        const std::wstring prefix = L"Error writing to target installation file '" + dir.Join(L"a.exe") +
                                    L"' - WriteFile() failed: Windows error 112";
        EXPECT_EQ(error.substr(0, prefix.size()), prefix);
    }
    EXPECT_TRUE(Files().empty());
}
