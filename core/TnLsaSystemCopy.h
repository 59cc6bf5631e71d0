#pragma once
// The authentication package's copy in the system directory, and moving a copy aside to a temporary name
// there (a loaded package cannot be deleted, only renamed). Callers under WOW64 turn redirection off first.
#include <string>

// GetSystemDirectoryW joined with the package's file name. Raises SystemError.
std::wstring InstalledTnLsaPath();

// Moves file to a new unique name in the system directory (made by GetTempFileNameW, prefix from the
// package's file name) and returns that name. Raises SystemError named "GetTempFileName()" or
// Ravix::PathException; when the move fails, the empty file GetTempFileNameW made is removed again.
std::wstring MoveAside(const std::wstring& file);
