#pragma once
// Undoing what an installation run of the site journalled before it was interrupted (killed, or the
// machine went down), before this run changes anything.
#include <string_view>

namespace UndoInterruptedRunText {
inline constexpr std::wstring_view Undoing = L"Undoing the interrupted installation of '";
inline constexpr std::wstring_view UndoingEnd = L"'";
inline constexpr std::wstring_view FailureCaption = L"Installation failure";
inline constexpr std::wstring_view Failed = L"Undoing the interrupted installation failed: ";
inline constexpr std::wstring_view JournalKept = L"its journal could not be removed";
} // namespace UndoInterruptedRunText

// When the site has a journal (core/RunJournal.h), runs the package's uninstaller (unpacked into the
// temporary folder) with -journal, and -reinstall when the interrupted run kept the site's configuration.
// A result saying that something could not be removed, or a journal that is still there afterwards, ends
// the run with 107 (a step that only failed, like a half-written program's own uninstallation step, does
// not); what could only be scheduled for
// deletion at restart is not waited for (the installation that follows takes those paths over).
// Expects the caller to hold the site's lock.
void UndoInterruptedRun(std::wstring_view siteName);
