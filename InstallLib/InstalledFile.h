#pragma once
// The steps shared by every file the installation writes: announcement, overwrite confirmation,
// uninstall command, and the failures that end the run.
#include <windows.h>
#include <optional>
#include <string>
#include <string_view>

class OverwrittenFiles;
class RunJournal;
class SystemError;

namespace InstalledFileText {
inline constexpr std::wstring_view Installing = L"Installing file '";
inline constexpr std::wstring_view FailedTitle = L"Installing file failed";
inline constexpr std::wstring_view CreatingBox = L"Creating file '";
inline constexpr std::wstring_view WritingBox = L"Writing file '";
inline constexpr std::wstring_view BoxFailed = L"' failed.\n";
inline constexpr std::wstring_view CreatingConsole = L"Creating file failed: ";
inline constexpr std::wstring_view WritingConsole = L"Writing file failed: ";
} // namespace InstalledFileText

// Prints the progress line, confirms overwriting an existing path and moves the existing file aside into
// overwritten (unless null: the operation wrote that file itself), records the " \"-delFile=" command (and
// journals it) and withdraws a pending deletion of the path. Ends the run with 104 when overwriting is refused, with 109 when
// the existing file cannot be moved aside.
// An existing file of newSize bytes may be the very file being written: it is moved aside unconfirmed and
// the result is true; once the new file is complete, ConfirmOverwriteUnlessIdentical decides.
bool PrepareInstalledFile(RunJournal& journal, const std::wstring& path, OverwrittenFiles* overwritten,
                          std::optional<ULONGLONG> newSize = std::nullopt);

// Whether the file at path holds exactly these bytes (false when it cannot be read).
bool FileHolds(const std::wstring& path, const void* data, size_t size);

// After PrepareInstalledFile returned true and the new file at path is written and closed: a file that
// differs from the one moved aside is a conflict (ConfirmOverwrite); an identical one is none.
void ConfirmOverwriteUnlessIdentical(const std::wstring& path, const OverwrittenFiles& overwritten);

// End the run with 109.
[[noreturn]] void FailCreatingInstalledFile(const std::wstring& path, const SystemError& error);
[[noreturn]] void FailWritingInstalledFile(const std::wstring& path, const SystemError& error);
