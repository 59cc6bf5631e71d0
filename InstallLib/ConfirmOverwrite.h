#pragma once
// What happens to a target file that already exists.
#include <string>
#include <string_view>

namespace ConfirmOverwriteText {
inline constexpr std::wstring_view Title = L"File already exists";
inline constexpr std::wstring_view BoxStart = L"File '";
inline constexpr std::wstring_view BoxEnd =
    L"' already exists.\nDo you want it to be overwritten?\n"
    L"Clicking 'Yes' will overwrite the file, clicking 'No' will abort the installation.";
inline constexpr std::wstring_view Console = L"The specified file already exists";
} // namespace ConfirmOverwriteText

// Returns when the file may be overwritten (-force or the user's "Yes"); otherwise ends the run with 104.
void ConfirmOverwrite(const std::wstring& path);
