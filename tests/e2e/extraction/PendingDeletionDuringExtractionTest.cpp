// Deletions at the next restart that another program schedules while the package is being unpacked:
// each file withdraws the pending deletion of its path when it is written, so a deletion of a file not
// yet unpacked is withdrawn and one of a file already written stays (this prefix is private to the test).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "core/InstallerState.h"
#include "core/RunJournal.h"
#include "InstallLib/WriteFilesFromLzmaStream.h"
#include "testsupport/ConsoleCapture.h"
#include "testsupport/ImportSeam.h"
#include "testsupport/TempDir.h"
#include "tests/fixtures/guarded_editor/GuardedEditorProcess.h"
#include "tests/fixtures/guarded_editor/PendingValue.h"
#include "tests/fixtures/lzmaenc/TestContainer.h"

namespace {

using guarded_fixture::GuardedEditorProcess;
using guarded_fixture::NamedEvent;
using guarded_test::PendingOperationsRestore;
using guarded_test::ReadPending;
using List = std::vector<std::wstring>;

constexpr int FileCount = 12;
constexpr int ScheduleWhileCreating = 4; // the other program acts while this file is being created
constexpr DWORD OtherProgramTimeLimitMs = 60000;

std::string FileName(int i)
{
    return "f" + std::to_string(i) + ".dll";
}

// While the extraction creates one file, the other program schedules its deletions and finishes.
struct OtherProgramDuringCreate
{
    std::wstring trigger;
    NamedEvent* start = nullptr;
    NamedEvent* done = nullptr;
    bool acted = false;
};
OtherProgramDuringCreate during;
testsupport::ImportHook<decltype(&::CreateFileW)>* createHook = nullptr;

HANDLE WINAPI CreateFileLettingTheOtherProgramAct(LPCWSTR name, DWORD access, DWORD share,
                                                  LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                                  HANDLE templateFile)
{
    if (!during.acted && name && during.trigger == name)
    {
        during.acted = true;
        during.start->Set();
        WaitForSingleObject(during.done->Get(), OtherProgramTimeLimitMs);
    }
    return createHook->Original()(name, access, share, security, disposition, flags, templateFile);
}

TEST(PendingDeletionDuringExtraction, DeletionOfAFileNotYetUnpackedIsWithdrawn)
{
    InstallerState().interactive = false;
    PendingOperationsRestore restore;
    const List kept = {LR"(\??\C:\tn-extract-other\kept.dll)", L""};
    PendingOperationsRestore::Set(kept);
    testsupport::TempDir dir;
    TestContainer container;
    for (int i = 0; i < FileCount; ++i)
        container.Entry(FileName(i), "content of " + FileName(i));
    const Bytes stream = CompressAlone(container.Raw());
    auto path = [&](int i) {
        const std::string name = FileName(i);
        return dir.Join(std::wstring(name.begin(), name.end()));
    };

    // Scheduled mid-extraction: a file already written, the one being created, every later one, and a
    // path of the other program's own.
    const std::wstring unrelated = LR"(C:\tn-extract-other\unrelated.dll)";
    std::vector<std::wstring> scheduled = {path(0), path(ScheduleWhileCreating)};
    for (int i = ScheduleWhileCreating + 1; i < FileCount; ++i)
        scheduled.push_back(path(i));
    scheduled.push_back(unrelated);
    NamedEvent start(L"extract-start"), done(L"extract-done");
    std::vector<std::wstring> args = {L"schedule", start.Name(), done.Name()};
    args.insert(args.end(), scheduled.begin(), scheduled.end());
    GuardedEditorProcess other(args);
    during = {path(ScheduleWhileCreating), &start, &done};

    {
        testsupport::ConsoleCapture console;
        testsupport::ImportHook<decltype(&::CreateFileW)> hook("CreateFileW", &CreateFileLettingTheOtherProgramAct);
        createHook = &hook;
        RunJournal noJournal = RunJournal::Unrecorded();
        WriteFilesFromLzmaStream operation(noJournal);
        operation.ExtractFromMemory(stream.data(), stream.size(), InstallTargets{dir.Path(), {}, {}, {}},
                                    WriteFilesFromLzmaStream::AllGroups);
        operation.Commit();
        createHook = nullptr;
    }
    ASSERT_TRUE(during.acted);
    DWORD exitCode = 1;
    ASSERT_TRUE(other.Wait(OtherProgramTimeLimitMs, exitCode));
    ASSERT_EQ(exitCode, 0u) << other.Output();

    // The deletions of the file being created and of the one already written were scheduled after their
    // withdrawal, as if the other program had come after the installation.
    EXPECT_EQ(ReadPending(), (List{kept[0], kept[1], L"\\??\\" + path(0), L"", L"\\??\\" + path(ScheduleWhileCreating),
                                   L"", L"\\??\\" + unrelated, L""}));
    for (int i = 0; i < FileCount; ++i)
        EXPECT_NE(GetFileAttributesW(path(i).c_str()), INVALID_FILE_ATTRIBUTES) << FileName(i);
}

} // namespace
