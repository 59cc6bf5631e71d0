#pragma once
// Ending the run when Windows must restart before the existing installation is fully removed.
#include <string_view>

namespace RestartAndExitText {
inline constexpr std::wstring_view AskCaption = L"Windows restart is required";
inline constexpr std::wstring_view AskText = L"Windows restart is required before ";
inline constexpr std::wstring_view AskTextMiddle = L" reinstallation can be completed. ";
inline constexpr std::wstring_view WillContinue =
    L"Tandrel SSH Server reinstallation will continue automatically when you log in again, after Windows "
    L"restart.";
inline constexpr std::wstring_view PleaseRerun = L"Please re-run Tandrel SSH Server installer after Windows restart.";
inline constexpr std::wstring_view AskQuestion = L"\n\nDo you want to restart Windows now?";
inline constexpr std::wstring_view ErrorLine = L"ERROR: Windows restart is required before ";
inline constexpr std::wstring_view ErrorLineEnd = L" reinstallation can be completed";
inline constexpr std::wstring_view RerunLine = L"Please re-run Tandrel SSH Server installer after Windows is restarted";
} // namespace RestartAndExitText

// Interactive: registers the continuation, asks whether to restart now and restarts on Yes. Prints why the
// run stops and ends it with 300.
[[noreturn]] void RestartAndExit(std::wstring_view siteName);
