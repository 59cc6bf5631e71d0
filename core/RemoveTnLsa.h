#pragma once
// Reverses one installation's set-up of the shared authentication package: the rollback of SetupTnLsa and
// the uninstaller's " -rmTnLsa=yes".
#include <string_view>

namespace RemoveTnLsaText {
inline constexpr std::wstring_view DecreaseFailed = L"Decreasing file reference count failed: ";
inline constexpr std::wstring_view UnregisterFailed = L"Unregistering authentication package failed: ";
inline constexpr std::wstring_view RemoveFileFailed = L"Removing file from System32 failed: ";
} // namespace RemoveTnLsaText

// Under the package's mutex, decreases the reference count; the decrease that reaches 0 also takes the
// package off "Authentication Packages" and deletes its copy in the system directory, or, when that copy
// is in use, renames it and schedules it for deletion at the next restart. Raises WException.
void RemoveTnLsa();
