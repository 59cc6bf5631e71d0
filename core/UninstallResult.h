#pragma once
// The uninstaller's result: its exit code, or the value it writes into the installer's mapping.

#include <windows.h>

namespace UninstallResult {
constexpr DWORD Success = 0;
// Exit code only: the result follows through the inherited mapping and event.
constexpr DWORD Pending = 0x1;
// Something is deleted at the next restart: Windows must restart to complete the removal.
constexpr DWORD RestartRequired = 0x2;
// Means the same to the installer; this uninstaller does not write it.
constexpr DWORD RestartPending = 0x4;
constexpr DWORD RestartBits = RestartRequired | RestartPending;
// Entries of a run journal that did not belong to the site were named and not undone (a warning).
constexpr DWORD JournalEntriesRefused = 0x100;
constexpr DWORD LargestSuccess = 0xFFFF;
// Failures (any value above 0xFFFF).
constexpr DWORD MainFileNotDeleted = 0x10000;
constexpr DWORD ExceptionCaught = 0x20000;
constexpr DWORD UsageError = 0x40000;
constexpr DWORD LoadingFailed = 0x80000;
// An item could neither be removed nor scheduled for removal at restart.
constexpr DWORD ItemNotRemoved = 0x100000;
// The user declined the confirmation.
constexpr DWORD Cancelled = 0x200000;
// Another installation or uninstallation of the site kept it locked: nothing was removed.
constexpr DWORD SiteBusy = 0x400000;
} // namespace UninstallResult
