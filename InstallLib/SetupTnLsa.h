#pragma once
#include <cstddef>
// Installation operation: the shared LSA authentication package in the system directory, listed in
// "Authentication Packages" and counted once for this installation.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/RemoveTnLsa.h"
#include "core/TnLsaMutex.h"
#include "InstallLib/OperationWithRollback.h"

class RunJournal;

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
    // lists it and increases the count for the site (its service name), recording its share first
    // (TnLsaShare); a site whose record says it holds a share already is not counted again. The system copy
    // is written from unpacked, the bytes this run unpacked and checked; the file in the installation
    // directory, held open against writers meanwhile, must still hold them (its version is read from it). A
    // failure ends the run with 115 unless -force or the user overrides it; what was changed before it is
    // undone first.
    SetupTnLsa(RunJournal& journal, std::vector<BYTE> unpacked, std::wstring_view shareHolder);
    // RemoveTnLsa (unless committed or -noRollback).
    ~SetupTnLsa();

private:
    void Install();

    RunJournal& journal;
    std::vector<BYTE> unpacked;

    // The journal entry of the shared count's increase, confirmed once the count is increased; none when the
    // site's share was counted before this run. A decrease is not withdrawn from the journal: the share's
    // record (TnLsaShare), written before the decrease, keeps an interrupted run from decreasing twice.
    std::optional<size_t> journalEntry;

    std::wstring shareHolder;

    bool done = false;
};
