/*
 * Locates the package in the system directory and renames a copy out of the way there.
 */
#include "core/TnLsaSystemCopy.h"

#include <windows.h>

#include "foundation/CallNames.h"
#include "foundation/WException.h"
#include "winsys/Path.h"
#include "winsys/PathMove.h"
#include "core/TnLsaNames.h"

namespace {
std::wstring SystemDirectory()
{
    wchar_t buffer[MAX_PATH];
    const UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
    // A result of MAX_PATH or more is the size required, not a failure that sets the last error,
    // so the code is supplied here.
    if (length == 0 || length >= MAX_PATH)
        throw SystemError(GetSystemDirectoryCall, length == 0 ? GetLastError() : ERROR_INSUFFICIENT_BUFFER);
    return std::wstring(buffer, length);
}
} // namespace

std::wstring InstalledTnLsaPath()
{
    return JoinPath(SystemDirectory(), TnLsaNames::FileName);
}

std::wstring MoveAside(const std::wstring& file)
{
    const std::wstring prefix(TnLsaNames::FileName);
    wchar_t aside[MAX_PATH];
    // The 0 makes Windows pick a unique name and create an empty file under it, which reserves the
    // name until the move. Only the prefix's first three characters are used.
    if (GetTempFileNameW(SystemDirectory().c_str(), prefix.c_str(), 0, aside) == 0)
        throw SystemError(GetTempFileNameCall, GetLastError());
    const Ravix::CPathMove<0> move(file, aside);
    if (move.Succeeded())
        return aside;
    DeleteFileW(aside);
    throw Ravix::PathException(move);
}
