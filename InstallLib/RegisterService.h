#pragma once
// Installation operation: the server registers itself as the site's Windows service.
#include <string>
#include <string_view>

#include "core/ProgramSwitches.h"
#include "InstallLib/OperationWithRollback.h"

class RunJournal;

namespace RegisterServiceText {
inline constexpr std::wstring_view Registering = L"Registering service '";
inline constexpr std::wstring_view FailedTitle = L"Registering service failed";
inline constexpr std::wstring_view BoxFailed = L"' failed.\n";
inline constexpr std::wstring_view FailedConsole = L"Registering service failed: ";
inline constexpr std::wstring_view RollbackUnregistering = L"Rollback: unregistering previously registered service '";
inline constexpr std::wstring_view RollbackFailed = L"Rollback: unregistering service failed";
} // namespace RegisterServiceText

class RegisterService : public OperationWithRollback
{
public:
    // Runs the service executable with its registration switch; a non-zero exit code ends the run with 110
    // unless -force or the user overrides it. The unregistration is journalled first.
    RegisterService(RunJournal& journal, const std::wstring& path);
    // Runs the executable's unregistration (unless committed or -noRollback).
    ~RegisterService();

private:
    std::wstring path;
    bool done = false;
};
