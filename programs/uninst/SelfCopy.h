// A running program cannot delete its own file: the uninstaller runs a copy of itself from the temporary
// folder, which waits for the first process to end and then removes everything, the first file included.
#pragma once

#include <windows.h>

#include <string>

#include "programs/uninst/UninstallArguments.h"

namespace SelfCopyText {
inline constexpr std::wstring_view CopyFailed = L"Running the uninstaller from the temporary folder failed: ";
inline constexpr std::wstring_view NamePrefix = L"Tandrel-uninst-";
}  // namespace SelfCopyText

// Copies the running executable to a new file in the temporary folder and starts it there with the
// copy's arguments; it inherits the result channel and a handle of this process. Raises WException.
void StartSelfCopy(const UninstallArguments& arguments);

// In the copy: waits until the first process has ended (at most a minute).
void WaitForMainProcess(const UninstallArguments& arguments);
