#include "InstallLib/InstalledFile.h"
#include "core/RunJournal.h"

#include <windows.h>

#include "InstallLib/ConfirmOverwrite.h"
#include "core/UninstallCommands.h"
#include "InstallLib/OverwrittenFiles.h"
#include "foundation/Console.h"
#include "foundation/WException.h"
#include "core/ExitCodes.h"
#include "core/FailurePolicy.h"
#include "winsys/DeleteOnReboot.h"

namespace {
[[noreturn]] void Fail(std::wstring_view boxStart, std::wstring_view consoleStart, const std::wstring& path,
                       const SystemError& error)
{
    const std::wstring description(error.Description());
    FailInstallation(ExitCode::TargetFileWriteFailed, InstalledFileText::FailedTitle,
                     std::wstring(boxStart) + path + std::wstring(InstalledFileText::BoxFailed) + description,
                     std::wstring(consoleStart) + description);
}
} // namespace

void PrepareInstalledFile(const std::wstring& path, OverwrittenFiles* overwritten)
{
    PrintLine(std::wstring(InstalledFileText::Installing) + path + L"'");
    const bool exists = GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    const DWORD lookupError = GetLastError();
    const bool absent = !exists && (lookupError == ERROR_FILE_NOT_FOUND || lookupError == ERROR_PATH_NOT_FOUND);
    if (exists)
    {
        ConfirmOverwrite(path);
        if (overwritten)
        {
            if (const DWORD code = overwritten->MoveAside(path))
                FailCreatingInstalledFile(path, SystemError(std::wstring(OverwrittenFilesText::MoveAsideCall), code));
        }
    }
    AppendUninstallCommand(UninstallCommand::DelFile, path);
    RunJournal::Record(ExitCode::TargetFileWriteFailed, UninstallCommand::DelFile, path);
    using Existence = Ravix::DeleteOnReboot::PathExistence;
    Ravix::CancelDeleteOnReboot(path, absent ? Existence::Absent : Existence::Unknown);
}

void FailCreatingInstalledFile(const std::wstring& path, const SystemError& error)
{
    Fail(InstalledFileText::CreatingBox, InstalledFileText::CreatingConsole, path, error);
}

void FailWritingInstalledFile(const std::wstring& path, const SystemError& error)
{
    Fail(InstalledFileText::WritingBox, InstalledFileText::WritingConsole, path, error);
}
