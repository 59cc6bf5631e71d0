#pragma once
// A new folder of its own under the temporary folder, which only its creator, Administrators and LocalSystem
// may use: programs run from it with full rights find nothing there that someone else planted (Windows looks
// for a program's DLLs in its own folder first).
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

namespace ProtectedTempFolderText {
inline constexpr std::wstring_view TempPathFailed = L"Getting temporary path failed: GetTempPath()";
inline constexpr std::wstring_view CreateDirFailed = L"Creating temporary directory '";
inline constexpr std::wstring_view CreateNewDirFailed = L"Creating directory '";
inline constexpr std::wstring_view CreateDirFailedEnd = L"' failed: CreateDirectory()";
} // namespace ProtectedTempFolderText

// GetTempPathW in full, however long the path is (with its trailing backslash). Raises SystemError
// TempPathFailed.
std::wstring TemporaryFolder();

// Creates the temporary folder joined with nextName(), asking for a new name while the folder exists, at most
// attempts names in all. The folder's access list holds only CREATOR OWNER, Administrators and LocalSystem
// (full access, inherited by everything below) and inherits nothing. Returns the folder's path. Raises
// SystemError "Creating temporary directory '<path>' failed: CreateDirectory()" or TempPathFailed.
std::wstring CreateProtectedTempFolder(const std::function<std::wstring()>& nextName, int attempts);

// Creates parent joined with nextName() with the security attributes given, asking for a new name while the
// folder exists, at most attempts names in all: a folder that exists is never taken. Returns the folder's
// path. Raises SystemError failedText + "<path>' failed: CreateDirectory()".
std::wstring CreateNewFolder(const std::wstring& parent, const std::function<std::wstring()>& nextName, int attempts,
                             SECURITY_ATTRIBUTES& attributes, std::wstring_view failedText);

// prefix and 32 random bits from the system's generator as 8 upper-case hexadecimal digits: nobody can make
// the folders of every name beforehand, and a folder that exists is never taken (the next name is tried).
std::wstring RandomFolderName(std::wstring_view prefix);
// How many random names a new folder tries before it gives up.
inline constexpr int RandomFolderNameAttempts = 100;
