#pragma once
// Reverses one installation's set-up of the shared authentication package: the rollback of SetupTnLsa and
// the uninstaller's " -rmTnLsa=yes".
#include <string_view>

namespace RemoveTnLsaText {
inline constexpr std::wstring_view DecreaseFailed = L"Decreasing file reference count failed: ";
inline constexpr std::wstring_view UnregisterFailed = L"Unregistering authentication package failed: ";
inline constexpr std::wstring_view RemoveFileFailed = L"Removing file from System32 failed: ";
} // namespace RemoveTnLsaText

enum class TnLsaRemoval
{
    Decreased, // the site's share was given back now
    GivenBackBefore, // its record says it was given back already: the count is left alone
    NotHeld, // a share was required to be recorded and none is: the count is left alone
};

// Under the package's mutex, gives back the share of the site (its service name): records that it is given
// back (TnLsaShare), then decreases the reference count; the decrease that reaches 0 also takes the package
// off "Authentication Packages" and deletes its copy in the system directory, or, when that copy is in use,
// renames it and schedules it for deletion at the next restart. A site without a record (installed before
// the records existed) gives its share back once, unless recordRequired (a journal's claim, which only the
// record can confirm). Raises WException.
TnLsaRemoval RemoveTnLsa(std::wstring_view site, bool recordRequired = false);

// Under the package's mutex: a share recorded as held whose increase a run never confirmed (it was killed
// between the record and its journal's confirmation) is forgotten without a decrease, so that the count is at
// worst one too high. Raises WException.
void ForgetUnconfirmedTnLsaShare(std::wstring_view site);
