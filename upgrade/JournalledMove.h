#pragma once
// The move of a site's folder, written into the site's run journal before it is made: a run killed after
// the move is completed by the same command, whose -renameExistingDir then names a folder that is gone.
#include <string>
#include <string_view>

class RunJournal;

// Writes the move into the run's journal, both folders as full paths; a failed write ends the run with 116
// (RunJournal::RecordMove).
void RecordMoveInJournal(RunJournal& journal, const std::wstring& from, const std::wstring& to);

// Whether the site's journal records the move of from to to (full paths, letter case aside), from is gone
// and to is no file: an interrupted run made exactly this move (or found nothing left to move).
bool JournalRecordsCompletedMove(std::wstring_view journalName, const std::wstring& from, const std::wstring& to);
