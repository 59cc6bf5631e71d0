#pragma once
// The rollback of one file an operation has created.
#include <string>
#include <string_view>

namespace RemoveCreatedFileText {
inline constexpr std::wstring_view Removing = L"Rollback: removing previously created file '";
inline constexpr std::wstring_view Failed = L"Rollback: removing file failed";
inline constexpr std::wstring_view Scheduling = L"Rollback: scheduling file deletion on reboot";
inline constexpr std::wstring_view SchedulingFailed = L"Rollback: scheduling deletion on reboot failed";
} // namespace RemoveCreatedFileText

// Schedules the path's deletion at the next restart for a rollback; when that fails too, prints the failure
// line and its description (the path stays). Never raises.
void ScheduleRollbackDeletion(const std::wstring& path) noexcept;

// Deletes the file; when that fails, reports the failure and schedules the deletion for the next restart.
// Never raises.
void RemoveCreatedFile(const std::wstring& path) noexcept;
