#pragma once
// One argument of a command line, written so that CommandLineToArgvW and the installer's own parser give it
// back unchanged: enclosed in double quotes, with each double quote and the backslashes before it (or before
// the closing quote) doubled and escaped.
#include <string>
#include <string_view>

enum class Quoting
{
    WhenNeeded, // only text that is empty or holds a blank or a double quote is enclosed
    Always,
};

std::wstring QuoteArgument(std::wstring_view text, Quoting quoting = Quoting::WhenNeeded);

// "-" + name + "=" + value, the value quoted as QuoteArgument does; an empty value stays bare ("-name="),
// which both parsers read as an empty value.
std::wstring OptionArgument(std::wstring_view name, std::wstring_view value, Quoting quoting = Quoting::WhenNeeded);
