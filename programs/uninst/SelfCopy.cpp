/*
 * Moves the uninstallation into a second process that runs from a temporary folder, and links the
 * two. The first process calls StartSelfCopy and, if it had to make its own channel, then
 * WaitForCopyResult. The copy calls WaitForMainProcess before it touches the first file, and
 * ScheduleOwnRemoval for its own. The handles cross over by inheritance, with their values written
 * on the copy's command line.
 */
#include "programs/uninst/SelfCopy.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "foundation/CallNames.h"
#include "foundation/WException.h"
#include "winsys/CommandLineArgument.h"
#include "winsys/DeleteOnReboot.h"
#include "winsys/Path.h"
#include "winsys/ProtectedTempFolder.h"
#include "winsys/UniqueHandle.h"
#include "core/UninstallResult.h"
#include "programs/common/OwnExecutable.h"
#include "programs/uninst/ResultChannel.h"

using namespace SelfCopyText;

namespace {

constexpr DWORD MainExitWaitMs = 60000;

// The copy and its folder until the copy runs; removed again when starting it fails.
class StagedCopy
{
public:
    explicit StagedCopy(const std::wstring& source)
        : folder_(CreateProtectedTempFolder([] { return RandomFolderName(FolderPrefix); }, RandomFolderNameAttempts)),
          file_(JoinPath(folder_, CopyFileName))
    {
        if (!CopyFileW(source.c_str(), file_.c_str(), TRUE))
        {
            // The error is saved first because RemoveDirectoryW may overwrite it. The folder is
            // removed here since the destructor does not run for an object whose constructor
            // throws.
            const DWORD error = GetLastError();
            RemoveDirectoryW(folder_.c_str());
            throw SystemError(CopyFileCall, error);
        }
    }
    ~StagedCopy()
    {
        if (started_)
            return;
        DeleteFileW(file_.c_str());
        RemoveDirectoryW(folder_.c_str());
    }
    StagedCopy(const StagedCopy&) = delete;
    StagedCopy& operator=(const StagedCopy&) = delete;

    const std::wstring& Folder() const { return folder_; }
    const std::wstring& File() const { return file_; }
    void Started() { started_ = true; }

private:
    // Declared before file_, whose initializer reads it.
    std::wstring folder_;
    std::wstring file_;
    bool started_ = false;
};

} // namespace

StartedCopy StartSelfCopy(const UninstallArguments& arguments)
{
    const std::wstring mainFile = OwnExecutablePath();
    StartedCopy started;
    UninstallArguments copyArguments = arguments;
    if (!arguments.HasResultChannel())
    {
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        started.resultMapping.reset(
            CreateFileMappingW(INVALID_HANDLE_VALUE, &inherited, PAGE_READWRITE, 0, sizeof(DWORD), nullptr));
        if (!started.resultMapping)
            throw SystemError(CreateFileMappingCall, GetLastError());
        // Manual reset, so the event stays set once signalled: WaitForCopyResult waits on it
        // twice, and an auto-reset event would be cleared by the first wait.
        started.doneEvent.reset(CreateEventW(&inherited, TRUE, FALSE, nullptr));
        if (!started.doneEvent)
            throw SystemError(CreateEventCall, GetLastError());
        copyArguments.resultMapping = started.resultMapping.get();
        copyArguments.doneEvent = started.doneEvent.get();
        copyArguments.firstWaits = true;
    }
    // From here on, an exception deletes the copied file and its folder again, until Started is
    // called.
    StagedCopy copy(mainFile);
    HANDLE self = nullptr;
    // GetCurrentProcess returns a pseudo-handle that would mean the copy itself when used there,
    // so a real, inheritable handle is made. SYNCHRONIZE is enough for waiting.
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self, SYNCHRONIZE, TRUE, 0))
        throw SystemError(DuplicateHandleCall, GetLastError());
    const Ravix::UniqueHandle ownProcess(self);
    std::wstring commandLine =
        QuoteArgument(copy.File(), Quoting::Always) + L" " + CopyArguments(copyArguments, self, mainFile);
    // CreateProcessW may write into the command line, so it gets a writable, terminated buffer.
    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(L'\0');
    // The copy works from its own folder, so that no folder of the site is its current one.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(copy.File().c_str(), buffer.data(), nullptr, nullptr, TRUE, 0, nullptr, copy.Folder().c_str(),
                        &startup, &process))
        throw SystemError(CreateProcessCall, GetLastError());
    copy.Started();
    Ravix::UniqueProcessInformation running(process);
    // The copy already runs, so a failed hand-over does not raise.
    if (arguments.HasResultChannel())
        HandOverCopy(arguments.resultMapping, running.process.get());
    started.process = std::move(running.process);
    return started;
}

DWORD WaitForCopyResult(const StartedCopy& copy)
{
    const HANDLE either[] = {copy.doneEvent.get(), copy.process.get()};
    // The event first: a copy that reported and ended at once has reported.
    WaitForMultipleObjects(2, either, FALSE, INFINITE);
    // The wait may have ended because the process did, so the event alone decides whether there is
    // a result to read.
    if (WaitForSingleObject(copy.doneEvent.get(), 0) != WAIT_OBJECT_0)
        return UninstallResult::ExceptionCaught;
    DWORD result = UninstallResult::ExceptionCaught;
    if (const Ravix::UniqueMapView view{MapViewOfFile(copy.resultMapping.get(), FILE_MAP_READ, 0, 0, sizeof result)})
        std::memcpy(&result, view.get(), sizeof result);
    return result;
}

void WaitForMainProcess(const UninstallArguments& arguments)
{
    if (!arguments.mainProcess)
        return;
    // Takes over the handle and closes it, so a second call with the same arguments would use a
    // closed handle.
    const Ravix::UniqueHandle mainProcess(arguments.mainProcess);
    WaitForSingleObject(mainProcess.get(), MainExitWaitMs);
}

void ScheduleOwnRemoval()
{
    const std::wstring file = OwnExecutablePath();
    // The file is scheduled before its folder, which can only be deleted once it is empty.
    Ravix::ScheduleDeleteOnReboot(file);
    const PathParts parts = SplitPath(file);
    const std::wstring folderName = SplitPath(parts.parent).lastComponent;
    // Both names must match, so an uninstaller started from the installation folder never
    // schedules that folder.
    if (parts.lastComponent == CopyFileName && folderName.rfind(FolderPrefix, 0) == 0)
        Ravix::ScheduleDeleteOnReboot(parts.parent);
}
