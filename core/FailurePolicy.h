#pragma once
// The failure policy every installation step reports through.
#include <windows.h>
#include <string_view>

constexpr std::wstring_view ContinueAnywayQuestion = L"\n\nDo you want to continue with the installation anyway?";
constexpr std::wstring_view NotRecommendedQuestion =
    L"\n\nContinuing installation is not recommended. Do you want to continue anyway?";

// A failure nothing can override: reports it and throws SilentExit with exitCode.
[[noreturn]] void FailInstallation(DWORD exitCode, std::wstring_view title, std::wstring_view boxText,
                                   std::wstring_view consoleText);

// An error that -force or the user can override. Returns with warning ForcedContinue set when overridden,
// otherwise throws SilentExit with exitCode. An empty question means boxText asks its own.
void HandleOverridableError(DWORD exitCode, std::wstring_view title, std::wstring_view boxText,
                            std::wstring_view consoleText, std::wstring_view question, bool defaultIsNo);

// A warning: returns with warningBit set, or throws SilentExit with 900 + warningBit when the warning aborts.
// An empty informText means no box when the warning does not abort.
void HandleWarning(DWORD warningBit, std::wstring_view title, std::wstring_view askText, std::wstring_view informText,
                   std::wstring_view consoleText);

// A line every abort from now on prints before "Aborting..." (the previous installation is gone, say);
// empty: none.
void SetAbortNote(std::wstring_view note);
std::wstring_view AbortNote();
