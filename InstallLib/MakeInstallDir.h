#pragma once
// Installation operation: a directory, created together with its missing parents.
#include <windows.h>
#include <memory>
#include <string>
#include <string_view>

#include "InstallLib/OperationWithRollback.h"

class RunJournal;

namespace MakeInstallDirText {
inline constexpr std::wstring_view Creating = L"Creating directory '";
inline constexpr std::wstring_view FailedTitle = L"Creating directory failed";
inline constexpr std::wstring_view BoxFailed = L"' failed.\n";
inline constexpr std::wstring_view NotADirectory = L"The specified path already exists and is not a directory.";
inline constexpr std::wstring_view CreatingConsole = L"Creating directory failed: ";
inline constexpr std::wstring_view RollbackRemoving = L"Rollback: removing previously created directory '";
inline constexpr std::wstring_view RollbackFailed = L"Rollback: removing directory failed";
inline constexpr std::wstring_view RollbackScheduling = L"Scheduling removing directory on reboot";
} // namespace MakeInstallDirText

class MakeInstallDir : public OperationWithRollback
{
public:
    // Construction flags.
    static constexpr DWORD NoParents = 2; // do not create missing parent directories
    static constexpr DWORD SecurityOnlyHere = 4; // parents created for the directory get no security attributes

    // Creates the directory, or leaves an existing one as it is; ends the run with 101 when the path is a
    // file and with 102 when it cannot be created. Each directory's removal is journalled before it is created.
    MakeInstallDir(RunJournal& journal, std::wstring_view path, SECURITY_ATTRIBUTES* securityAttributes, DWORD flags);
    // Removes the directory it created (unless committed or -noRollback), then the parents created for it.
    ~MakeInstallDir();

    // Keeps this directory and the parents created for it.
    void Commit() override;

private:
    std::wstring path;
    bool done = false;
    std::unique_ptr<MakeInstallDir> parent;
};
