#pragma once
// The rollback of one file an operation has created.
#include <string>
#include <string_view>

namespace RemoveCreatedFileText {
inline constexpr std::wstring_view Removing = L"Rollback: removing previously created file '";
inline constexpr std::wstring_view Failed = L"Rollback: removing file failed";
inline constexpr std::wstring_view Scheduling = L"Rollback: scheduling file deletion on reboot";
} // namespace RemoveCreatedFileText

// Deletes the file; when that fails, reports the failure and schedules the deletion for the next restart.
// Never raises.
void RemoveCreatedFile(const std::wstring& path) noexcept;
