#pragma once
// Installation operation: a COM server registers itself, an executable by its switch, a DLL by its export.
#include <string>
#include <string_view>

#include "core/ProgramSwitches.h"
#include "InstallLib/OperationWithRollback.h"

namespace RegisterServerText {
inline constexpr std::wstring_view Registering = L"Registering server '";
inline constexpr std::wstring_view FailedTitle = L"Registering server failed";
inline constexpr std::wstring_view BoxFailed = L"' failed.\n";
inline constexpr std::wstring_view FailedConsole = L"Registering server failed: ";
inline constexpr std::wstring_view RollbackUnregistering = L"Rollback: unregistering previously registered server '";
inline constexpr std::wstring_view RollbackFailed = L"Rollback: unregistering server failed";
} // namespace RegisterServerText

class RunJournal;

class RegisterServer : public OperationWithRollback
{
public:
    // Registers the server, its unregistration journalled first; a failure ends the run with 111 unless -force
    // or the user overrides it.
    RegisterServer(RunJournal& journal, const std::wstring& path);
    // Unregisters it (unless committed or -noRollback).
    ~RegisterServer();

private:
    // Raises InstallError.
    void Run(std::wstring_view exeSwitch, bool inheritHandles, const char* dllExport) const;

    std::wstring path;
    bool isExe;
    bool done = false;
};
