#pragma once
// The journal of an installation run: what the run has changed so far, kept on the machine so that a run
// that was killed (or a machine that went down) can be undone by the next installer or by the site's
// uninstaller, before either does anything else.
//
// Format. One key per site: HKLM\SOFTWARE\Tandrel\Journal\<service name>, in the 32-bit view, created with
// an Administrators-and-SYSTEM-only descriptor; a key whose owner is not trusted is never replayed.
//   "0000", "0001", ...   REG_SZ, one entry each, in the order written and numbered without gaps: one uninstall
//                          command exactly as in "UninstallParam" (leading space, quoted form for paths), or
//                          the journal's own " \"-restoreFile=<aside>|<original>\"" for a file moved aside,
//                          written and flushed before the change that the command undoes is made; a change
//                          whose entry cannot be written is not made (the run ends with its step's code).
//   "?" + command          an entry not yet confirmed: its change may or may not have happened, and undoing
//                          it when it did not would be harmful (the shared count of the authentication
//                          package). It is rewritten without the "?" once the change is complete; an entry
//                          still unconfirmed is not undone.
//   "KeepConfiguration"   REG_DWORD 1 when the site's key existed when the run began its changes (a
//                          reinstallation): the undo keeps the site's configuration, as -reinstall does.
//   "MovedFrom", "MovedTo" REG_SZ, full paths without a trailing backslash: the move of the site's folder
//                          (-renameExistingDir), written and flushed before it is made; a run killed after the
//                          move is completed by the same command (upgrade/JournalledMove.h).
// The installer creates the key once it holds the site's lock, after the previous installation is removed,
// and deletes it (and the Journal key when empty) when the run ends, committed or rolled back. Undoing a
// journal means executing those of its confirmed commands that belong to the site (the uninstaller judges
// them by what it knows of the site, programs/uninst/JournalOwnership.h) as one uninstall command list, then
// deleting the key; an undo that could not finish keeps it.
#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "winsys/UniqueHandle.h"
#include "core/UninstallCommands.h"

namespace RunJournalText {
inline constexpr std::wstring_view FailedTitle = L"Writing the run journal failed";
inline constexpr std::wstring_view BoxFailed = L"Writing the run journal failed.\n";
inline constexpr std::wstring_view ConsoleFailed = L"Writing the run journal failed: ";
inline constexpr std::wstring_view OwnerNotTrusted = L"the journal key's owner is not trusted: ";
inline constexpr std::wstring_view Refusing = L"Not replaying the run journal of '";
inline constexpr std::wstring_view RefusingReason = L"': its key's owner is not trusted: ";
} // namespace RunJournalText

namespace RunJournalFormat {
inline constexpr std::wstring_view RootKeyPath = L"SOFTWARE\\Tandrel\\Journal";
inline constexpr wchar_t UnconfirmedMark = L'?';
inline constexpr std::wstring_view KeepConfigurationValue = L"KeepConfiguration";
inline constexpr std::wstring_view MovedFromValue = L"MovedFrom";
inline constexpr std::wstring_view MovedToValue = L"MovedTo";
} // namespace RunJournalFormat

// HKLM-relative path of a site's journal.
std::wstring RunJournalKeyPath(std::wstring_view serviceName);

// The journal the running installation writes, handed explicitly to every operation that journals its change
// (the run's OperationList owns it). A journal made by Unrecorded records nothing: the one of work outside an
// installation run (unpacking the package's uninstaller, measuring the package) and of single operations on
// their own.
class RunJournal
{
public:
    // Creates the site's journal, empty, Administrators and SYSTEM only; when the key cannot be created the
    // run ends with 106 (FailInstallation).
    RunJournal(std::wstring_view serviceName, bool keepConfiguration);
    // A journal that writes nothing and deletes nothing.
    static RunJournal Unrecorded() { return RunJournal(); }
    // Deletes the journal: the run ended and its changes are committed or rolled back.
    ~RunJournal();
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;

    // Writes one entry before its change is made and returns its number (for Confirm). When the entry cannot
    // be written and flushed, the change is not made: the run ends with failureCode, the code of the step the
    // entry guards (FailInstallation, never overridable).
    size_t Record(DWORD failureCode, const UninstallCommandForm& form, std::wstring_view value = {},
                  bool confirmed = true);
    // Marks an entry written unconfirmed as done (a failed write ends the run as Record's does), or one whose
    // change is about to be undone as not done (before the undo, so that an interruption never undoes it
    // twice; raises SystemError, for the rollback to report).
    void Confirm(DWORD failureCode, size_t entry);
    void Withdraw(size_t entry);
    // Writes the move of the site's folder (full paths) before it is made; a failed write ends the run as
    // Record's does.
    void RecordMove(DWORD failureCode, std::wstring_view from, std::wstring_view to);

private:
    RunJournal() = default;
    // Whether entries are written (false for an unrecorded journal).
    bool Records() const { return static_cast<bool>(key); }
    void Write(std::wstring_view name, const std::wstring& text) const;

    std::wstring serviceName;
    Ravix::UniqueHKey key;
    size_t entries = 0;
};

// What a journal left by an interrupted run holds: its confirmed commands, as one command list text.
struct InterruptedRun
{
    std::wstring commands;
    bool keepConfiguration = false;
    // The share of the authentication package was recorded but its increase never confirmed.
    bool unconfirmedShare = false;
    // Not empty when the key's owner is not trusted (a principal as a text): the journal is not replayed and
    // holds no commands.
    std::wstring untrustedOwner;
};

// The journal of the site, when one exists; an unreadable entry is left out, and a key whose owner is not
// trusted yields no commands (untrustedOwner).
std::optional<InterruptedRun> ReadRunJournal(std::wstring_view serviceName);
// Deletes the site's journal, and the Journal key when no other site has one; false when it stays.
bool DeleteRunJournal(std::wstring_view serviceName);
