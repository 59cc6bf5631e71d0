/*
 * Builds single command-line arguments, holding back each run of backslashes until the character
 * after it shows whether they must be escaped.
 */
#include "winsys/CommandLineArgument.h"

namespace {
// Blanks for either parser (the installer's also ends an argument at CR and LF) and the quote.
constexpr std::wstring_view CharactersNeedingQuotes = L" \t\n\v\r\"";
} // namespace

std::wstring QuoteArgument(std::wstring_view text, Quoting quoting)
{
    if (quoting == Quoting::WhenNeeded && !text.empty() &&
        text.find_first_of(CharactersNeedingQuotes) == std::wstring_view::npos)
        return std::wstring(text);
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : text)
    {
        if (c == L'\\')
        {
            ++backslashes;
            continue;
        }
        // Backslashes are special only before a quote: one backslash and a quote become three
        // backslashes and a quote, while a\b keeps its one.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    // Doubled so that a trailing backslash does not escape the closing quote.
    quoted.append(backslashes * 2, L'\\');
    quoted += L'"';
    return quoted;
}

std::wstring OptionArgument(std::wstring_view name, std::wstring_view value, Quoting quoting)
{
    std::wstring argument = L"-";
    argument.append(name).append(L"=");
    if (!value.empty())
        argument += QuoteArgument(value, quoting);
    return argument;
}
