#pragma once
// A site's run journal (core/RunJournal.h) found by the site's name in either naming.
#include <optional>
#include <string_view>

#include "core/RunJournal.h"

// The journal under RunJournalName, or else one an earlier version left under FormerRunJournalName.
std::optional<InterruptedRun> ReadSiteRunJournal(std::wstring_view siteName);
// Deletes the site's journal under either name; false when one stays.
bool DeleteSiteRunJournal(std::wstring_view siteName);
