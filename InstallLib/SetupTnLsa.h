#pragma once
#include <cstddef>
// Installation operation: the shared LSA authentication package in the system directory, listed in
// "Authentication Packages" and counted once for this installation.
#include <windows.h>
#include <string_view>
#include <vector>

#include "InstallLib/OperationWithRollback.h"
#include "core/RemoveTnLsa.h"
#include "core/TnLsaMutex.h"

namespace SetupTnLsaText {
inline constexpr std::wstring_view SettingUp = L"Setting up authentication package '";
inline constexpr std::wstring_view IncreaseFailed = L"Increasing file reference count failed: ";
inline constexpr std::wstring_view MoveAsideFailed = L"Moving existing file from System32 failed: ";
inline constexpr std::wstring_view CopyFailed = L"Installing new file to System32 failed: ";
inline constexpr std::wstring_view RestoreFailed = L"\nRestoring existing file to System32 failed: ";
inline constexpr std::wstring_view RegisterFailed = L"Registering authentication package failed: ";
inline constexpr std::wstring_view CompensationDecreaseFailed = L"\nDecreasing file reference count failed: ";
inline constexpr std::wstring_view CompensationRemoveFailed = L"\nRemoving file from System32 failed: ";
inline constexpr std::wstring_view FailedTitle = L"Setting up authentication package failed";
inline constexpr std::wstring_view BoxFailedStart = L"Setting up authentication package ";
inline constexpr std::wstring_view BoxFailedEnd = L" failed.\n";
inline constexpr std::wstring_view FailedConsole = L"Setting up authentication package failed: ";
inline constexpr std::wstring_view RollbackReverting =
    L"Rollback: reverting previously set up authentication package '";
inline constexpr std::wstring_view RollbackFailed = L"Rollback: reverting authentication package setup failed";
inline constexpr std::wstring_view NotUnpacked = L"The package's file was not unpacked by this run: '";
inline constexpr std::wstring_view SourceChanged = L"The unpacked file no longer holds the package's bytes: '";
inline constexpr std::wstring_view SourceNotHeld = L"The unpacked file cannot be held against changes: '";
inline constexpr std::wstring_view SourceEnd = L"'";
} // namespace SetupTnLsaText

class SetupTnLsa : public OperationWithRollback
{
public:
    using Mutex = TnLsaMutex;

    // Puts the package into the system directory when the copy there is missing or has a lower major version,
    // lists it and increases the count. The system copy is written from unpacked, the bytes this run unpacked
    // and checked; the file in the installation directory, held open against writers meanwhile, must still
    // hold them (its version is read from it). A failure ends the run with 115 unless -force or the user
    // overrides it; what was changed before it is undone first.
    explicit SetupTnLsa(std::vector<BYTE> unpacked);
    // RemoveTnLsa (unless committed or -noRollback).
    ~SetupTnLsa();

private:
    void Install();

    std::vector<BYTE> unpacked;

    // The journal entry of the shared count's increase: confirmed once the count is increased, withdrawn
    // before any decrease, so that an interrupted run is never undone by a decrease of its own.
    size_t journalEntry = 0;

    bool done = false;
};
