#pragma once
// Installation operation: one shell link file.
#include <string>
#include <string_view>

#include "InstallLib/OperationWithRollback.h"

namespace CreateShortcutText {
inline constexpr std::wstring_view Creating = L"Creating shortcut '";
inline constexpr std::wstring_view FailedTitle = L"Creating shortcut failed";
inline constexpr std::wstring_view BoxFailed = L"' failed.\n";
inline constexpr std::wstring_view FailedConsole = L"Creating shortcut failed: ";
inline constexpr std::wstring_view SaveFailed = L"IPersistFile::Save() failed";
inline constexpr std::wstring_view RollbackRemoving = L"Rollback: removing previously created shortcut '";
inline constexpr std::wstring_view RollbackFailed = L"Rollback: removing shortcut failed";
inline constexpr std::wstring_view RollbackScheduling = L"Scheduling remove shortcut on reboot";
} // namespace CreateShortcutText

class RunJournal;

class CreateShortcut : public OperationWithRollback
{
public:
    // Saves the link; empty arguments, working directory or description are not set, an empty icon path
    // means the target. The link's deletion is journalled first. A failure ends the run with 105 unless -force
    // or the user overrides it.
    CreateShortcut(RunJournal& journal, const std::wstring& linkPath, const std::wstring& target,
                   const std::wstring& arguments, const std::wstring& workingDirectory, const std::wstring& description,
                   const std::wstring& iconPath);
    // Deletes the link it saved (unless committed or -noRollback).
    ~CreateShortcut();

private:
    // Creates and saves the link; returns the reason of a failure, empty on success.
    std::wstring Save(const std::wstring& target, const std::wstring& arguments, const std::wstring& workingDirectory,
                      const std::wstring& description, const std::wstring& iconPath) const;

    std::wstring linkPath;
    bool done = false;
};
