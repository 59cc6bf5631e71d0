/*
 * Looks for a site's run journal under the current name, then the former one.
 */
#include "core/SiteRunJournal.h"

#include "core/SiteNames.h"

std::optional<InterruptedRun> ReadSiteRunJournal(std::wstring_view siteName)
{
    if (std::optional<InterruptedRun> run = ReadRunJournal(RunJournalName(siteName)))
        return run;
    return ReadRunJournal(FormerRunJournalName(siteName));
}

bool DeleteSiteRunJournal(std::wstring_view siteName)
{
    // Both deletions run before the results are combined, so a failure on one name never skips the
    // other.
    const bool current = DeleteRunJournal(RunJournalName(siteName));
    const bool former = DeleteRunJournal(FormerRunJournalName(siteName));
    return current && former;
}
