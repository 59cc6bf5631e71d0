// One file written from memory, the overwrite confirmation, and the rollback of both orders of operations.
#include "OperationsFixture.h"

#include "InstallLib/ConfirmOverwrite.h"
#include "InstallLib/MakeInstallDir.h"
#include "InstallLib/WriteFileFromBuffer.h"
#include "testsupport/ConsoleCapture.h"
#include "testsupport/DiskFullWrites.h"
#include "testsupport/MessageBoxSeam.h"

TEST_F(OperationsTest, WritesTheFileAndRecordsItsCommand)
{
    const std::wstring path = dir.Join(L"file.txt");
    testsupport::ConsoleCapture console;
    WriteFileFromBuffer operation(noJournal);
    // Constructing the operation creates nothing; the file appears only with Write.
    EXPECT_FALSE(Exists(path));
    operation.Write(path, "content", 7);
    operation.Commit();
    EXPECT_EQ(ContentOf(path), "content");
    EXPECT_EQ(console.Lines(), (Lines{L"Installing file '" + path + L"'"}));
    EXPECT_EQ(Commands(), L" \"-delFile=" + path + L"\"");
}

TEST_F(OperationsTest, EmptyFileCountsAsDoneAndIsRolledBack)
{
    const std::wstring path = dir.Join(L"pelvarh.dir");
    testsupport::ConsoleCapture console;
    {
        WriteFileFromBuffer operation(noJournal);
        // A null buffer is accepted with size 0. The empty file still counts as created, so the
        // rollback has to remove it even though no byte was written.
        operation.Write(path, nullptr, 0);
        EXPECT_TRUE(Exists(path));
        EXPECT_EQ(ContentOf(path), "");
        // Drops the installing message so that only the rollback's output is compared.
        console.Clear();
    }
    EXPECT_EQ(console.Lines(), (Lines{L"Rollback: removing previously created file '" + path + L"'"}));
    EXPECT_FALSE(Exists(path));
}

TEST_F(OperationsTest, AnOperationNeverWrittenRemovesNothing)
{
    testsupport::ConsoleCapture console;
    {
        // Destroyed without Write or Commit: with no file created, the rollback must neither act
        // nor report.
        WriteFileFromBuffer operation(noJournal);
    }
    EXPECT_TRUE(console.Lines().empty());
}

TEST_F(OperationsTest, ExistingFileWithoutForceEndsTheRunWith104)
{
    const std::wstring path = dir.Join(L"file.txt");
    testsupport::WriteFileBytes(path, "old");
    testsupport::ConsoleCapture console;
    {
        WriteFileFromBuffer operation(noJournal);
        // The run ends before the file is touched. The operation is then destroyed uncommitted,
        // and its rollback must not mistake the old file for one it created, so the content, the
        // command list and the output are checked after the block.
        EXPECT_EQ(ExitCodeOf([&] { operation.Write(path, "new", 3); }), 104u);
    }
    EXPECT_EQ(ContentOf(path), "old");
    EXPECT_EQ(Commands(), L"");
    EXPECT_EQ(console.Lines(), (Lines{L"Installing file '" + path + L"'", L"ERROR: The specified file already exists",
                                      L"Note: use -force flag to override such failures", L"Aborting...", L""}));
}

TEST_F(OperationsTest, ExistingFileWithForceIsOverwrittenWithWarning1)
{
    InstallerState().force = true;
    const std::wstring path = dir.Join(L"file.txt");
    testsupport::WriteFileBytes(path, "old content");
    testsupport::ConsoleCapture console;
    {
        WriteFileFromBuffer operation(noJournal);
        operation.Write(path, "new", 3);
        EXPECT_EQ(ContentOf(path), "new");
        operation.Commit();
    }
    // With force the same condition that ends the run with 104 becomes a warning and is counted
    // once.
    EXPECT_EQ(console.Lines(),
              (Lines{L"Installing file '" + path + L"'", L"Warning: The specified file already exists"}));
    EXPECT_EQ(InstallerState().warnings, 1u);
    // An overwritten file gets the same delete command as a new one.
    EXPECT_EQ(Commands(), L" \"-delFile=" + path + L"\"");
}

TEST_F(OperationsTest, RolledBackOverwritePutsTheOverwrittenFileBack)
{
    InstallerState().force = true;
    const std::wstring path = dir.Join(L"uninst.exe");
    testsupport::WriteFileBytes(path, "other site's uninstaller");
    testsupport::ConsoleCapture console;
    {
        WriteFileFromBuffer operation(noJournal);
        operation.Write(path, "new", 3);
        EXPECT_EQ(ContentOf(path), "new");
    }
    EXPECT_EQ(ContentOf(path), "other site's uninstaller");
    // Only the restored file may remain; a saved copy of the old content left beside it would make
    // the count 2.
    EXPECT_EQ(testsupport::FilesBelow(dir.Path()).size(), 1u);
    const Lines lines = console.Lines();
    // Guards the size() - 2 index below. Only the last two lines matter here, and their order
    // shows that the new file is removed before the old one is put back under the same name.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], L"Rollback: removing previously created file '" + path + L"'");
    EXPECT_EQ(lines.back(), L"Rollback: restoring overwritten file '" + path + L"'");

    {
        // The same overwrite, now committed: the new content stays, and the folder again holds
        // this single file with no copy of the old one.
        WriteFileFromBuffer operation(noJournal);
        operation.Write(path, "new", 3);
        operation.Commit();
    }
    EXPECT_EQ(testsupport::FilesBelow(dir.Path()), (std::map<std::wstring, std::string>{{L"uninst.exe", "new"}}));
}

TEST_F(OperationsTest, ConfirmOverwriteAsksWithItsOwnQuestion)
{
    InstallerState().interactive = true;
    for (int answer : {IDYES, IDNO})
    {
        testsupport::MessageBoxSeam boxes;
        boxes.QueueAnswer(answer);
        // The counter is shared state, so the warning from the Yes round would otherwise show up
        // in the No round.
        InstallerState().warnings = 0;
        // Yes lets the call return, which gives 0 and one warning. No ends the run with 104 and
        // counts no warning.
        EXPECT_EQ(ExitCodeOf([] { ConfirmOverwrite(L"C:\\x\\f.exe"); }), answer == IDYES ? 0u : 104u);
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].text,
                  L"File 'C:\\x\\f.exe' already exists.\nDo you want it to be overwritten?\n"
                  L"Clicking 'Yes' will overwrite the file, clicking 'No' will abort the installation.");
        EXPECT_EQ(boxes.Calls()[0].caption, L"File already exists");
        EXPECT_EQ(boxes.Calls()[0].flags, UINT(MB_YESNO | MB_ICONWARNING));
        EXPECT_EQ(InstallerState().warnings, answer == IDYES ? 1u : 0u);
    }
}

TEST_F(OperationsTest, CreateFailureEndsTheRunWith109)
{
    // The parent folder does not exist and Write does not create it, so opening the file is what
    // fails.
    const std::wstring path = dir.Join(L"missing\\file.txt");
    testsupport::ConsoleCapture console;
    {
        WriteFileFromBuffer operation(noJournal);
        EXPECT_EQ(ExitCodeOf([&] { operation.Write(path, "x", 1); }), 109u);
        console.Clear();
    }
    EXPECT_TRUE(console.Lines().empty()); // nothing was created, nothing is rolled back
}

TEST_F(OperationsTest, WriteFailureEndsTheRunWith109AndRemovesThePartialFile)
{
    const std::wstring path = dir.Join(L"file.txt");
    testsupport::ConsoleCapture console;
    {
        WriteFileFromBuffer operation(noJournal);
        {
            // Writes fail only within this inner block, so the file is created normally and the
            // rollback later runs without the simulated full disk.
            const testsupport::DiskFullWrites diskFull;
            EXPECT_EQ(ExitCodeOf([&] { operation.Write(path, "x", 1); }), 109u);
        }
        // The failed Write leaves the partial file behind; it is removed only when the operation
        // is destroyed at the end of the outer block.
        EXPECT_TRUE(Exists(path));
        // Windows error 112 means the disk is full. Only this prefix is compared, as the rest of
        // the line is not fixed here.
        const std::wstring expected = L"ERROR: Writing file failed: WriteFile() failed: Windows error 112";
        ASSERT_GE(console.Lines().size(), 2u);
        EXPECT_EQ(console.Lines()[1].substr(0, expected.size()), expected);
    }
    EXPECT_FALSE(Exists(path));
}

TEST_F(OperationsTest, OperationsRollBackInReverseOrderOfConstruction)
{
    // TermInfo and the marker both lie inside Install, and a folder can be removed only when it is
    // empty, so undoing these steps in the order they were made would fail at Install.
    const std::wstring folder = dir.Join(L"Install"), termInfo = folder + L"\\TermInfo",
                       marker = folder + L"\\pelvarh.dir";
    testsupport::ConsoleCapture console;
    try
    {
        MakeInstallDir installDir(noJournal, folder, nullptr, 4);
        MakeInstallDir termInfoDir(noJournal, termInfo, nullptr, 6);
        WriteFileFromBuffer markerFile(noJournal);
        markerFile.Write(marker, nullptr, 0);
        console.Clear();
        // Leaving the try block by exception destroys the three uncommitted operations, last
        // constructed first, before the handler is entered. The catch is needed because an
        // uncaught exception is not guaranteed to unwind the stack.
        throw SilentExit{113};
    }
    catch (const SilentExit&)
    {}
    EXPECT_EQ(console.Lines(), (Lines{L"Rollback: removing previously created file '" + marker + L"'",
                                      L"Rollback: removing previously created directory '" + termInfo + L"'",
                                      L"Rollback: removing previously created directory '" + folder + L"'"}));
    EXPECT_FALSE(Exists(folder));
}
