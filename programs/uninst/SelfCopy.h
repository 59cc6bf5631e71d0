// A running program cannot delete its own file: the uninstaller runs a copy of itself from a new protected
// folder under the temporary folder, which waits for the first process to end and then removes everything,
// the first file included.
#pragma once

#include <windows.h>

#include <string>

#include "winsys/UniqueHandle.h"
#include "programs/uninst/UninstallArguments.h"

namespace SelfCopyText {
inline constexpr std::wstring_view CopyFailed = L"Running the uninstaller from the temporary folder failed: ";
// The copy's folder: this prefix and 8 random hexadecimal digits; the copy in it is CopyFileName.
inline constexpr std::wstring_view FolderPrefix = L"Tandrel-uninst-";
inline constexpr std::wstring_view CopyFileName = L"Tandrel-uninst.exe";
} // namespace SelfCopyText

// The started copy. Without the installer's result channel the copy reports to one of this process's own
// (an unnamed mapping and event it inherits) once only this process's file is left, and removes that
// file after this process has ended.
struct StartedCopy
{
    Ravix::UniqueHandle process;
    Ravix::UniqueHandle resultMapping; // this process's own channel; empty with the installer's
    Ravix::UniqueHandle doneEvent;
};

// Copies the running executable into a new protected folder under the temporary folder (only its creator,
// Administrators and LocalSystem may write there) and starts it there with the copy's arguments; it
// inherits the result channel and a handle of this process. Raises WException; nothing is left behind then.
StartedCopy StartSelfCopy(const UninstallArguments& arguments);

// In the first process, with its own channel: waits until the copy reports its result; ExceptionCaught
// when the copy ended without one.
DWORD WaitForCopyResult(const StartedCopy& copy);

// In the copy: waits until the first process has ended (at most a minute).
void WaitForMainProcess(const UninstallArguments& arguments);

// In the copy: schedules its own file and then its folder for deletion at the next restart (a running program
// cannot delete itself). The folder only when the copy runs from one that StartSelfCopy made.
void ScheduleOwnRemoval();
