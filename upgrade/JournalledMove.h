#pragma once
// The move of a site's folder, written into the site's run journal before it is made: a run killed after
// the move is completed by the same command, whose -renameExistingDir then names a folder that is gone.
#include <string>
#include <string_view>

namespace JournalledMoveFormat {
// REG_SZ values beside the journal's entries.
inline constexpr std::wstring_view FromValue = L"MovedFrom";
inline constexpr std::wstring_view ToValue = L"MovedTo";
} // namespace JournalledMoveFormat

// Writes the move into the journal of the service (which must exist). Raises SystemError.
void RecordMoveInJournal(std::wstring_view journalName, const std::wstring& from, const std::wstring& to);

// Whether the site's journal records the move of from to to (full paths, letter case aside), from is gone
// and to is no file: an interrupted run made exactly this move (or found nothing left to move).
bool JournalRecordsCompletedMove(std::wstring_view journalName, const std::wstring& from, const std::wstring& to);
