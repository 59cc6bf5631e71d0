/*
 * Splits a command line into parameters and options, answers queries about the options and reports
 * what was left unused. Parse finds the bounds of each argument; ProcessArgument removes the
 * quoting and stores an entry, to which m_parameters and m_options refer by index. The queries
 * mark entries as used, so CheckAllUsed belongs after the last of them. Both parsing steps read
 * the same flags and must agree on which quotes are escaped.
 */
#include "installer/CmdLine.h"

namespace {
bool IsSeparator(wchar_t c)
{
    return c == L'\r' || c == L'\n' || c == L'\t' || c == L' ';
}
} // namespace

CmdLine::CmdLine(std::wstring commandLine, DWORD flags) : m_commandLine(std::move(commandLine)), m_flags(flags)
{
    Parse();
}

void CmdLine::Parse()
{
    const std::wstring& text = m_commandLine;
    const size_t length = text.size();
    bool quoted = false;
    size_t start = 0;
    size_t backslashes = 0; // consecutive backslashes just before the current position, within the argument
    for (size_t i = 0; i < length; ++i)
    {
        const wchar_t c = text[i];
        if (!quoted && IsSeparator(c))
        {
            // Nothing lies between two adjacent separators, so a run of them produces no argument.
            if (i > start)
                ProcessArgument(static_cast<DWORD>(start), static_cast<DWORD>(i));
            start = i + 1;
            backslashes = 0;
            continue;
        }
        if (c == L'"')
        {
            // An odd run of backslashes escapes the quote: after one backslash it is literal,
            // after two it opens or closes quoting. A doubled quote flips the state twice and so
            // needs no case here.
            const bool escaped = (m_flags & BackslashEscapesQuote) && backslashes % 2 == 1;
            if (!escaped)
                quoted = !quoted;
        }
        backslashes = c == L'\\' ? backslashes + 1 : 0;
    }
    // The last argument has no separator after it. An unclosed quote also ends here, taking the
    // rest of the line with it.
    if (length > start)
        ProcessArgument(static_cast<DWORD>(start), static_cast<DWORD>(length));
}

bool CmdLine::IsOptionStart(wchar_t c) const
{
    if (c == L'/')
        return (m_flags & SlashIntroducesOption) != 0;
    // A dash is refused only when both slash flags are set.
    if (c == L'-')
        return (m_flags & (SlashIntroducesOption | OnlySlashIntroducesOption)) !=
               (SlashIntroducesOption | OnlySlashIntroducesOption);
    return false;
}

void CmdLine::ProcessArgument(DWORD first, DWORD end)
{
    const std::wstring_view raw = std::wstring_view(m_commandLine).substr(first, end - first);
    std::wstring text;
    text.reserve(raw.size());
    for (size_t i = 0; i < raw.size();)
    {
        const wchar_t c = raw[i];
        if ((m_flags & BackslashEscapesQuote) && c == L'\\')
        {
            size_t run = 0;
            while (i + run < raw.size() && raw[i + run] == L'\\')
                ++run;
            // Backslashes that do not run up to a quote are literal, so C:\dir keeps its own.
            if (i + run == raw.size() || raw[i + run] != L'"')
            {
                text.append(run, L'\\');
                i += run;
                continue;
            }
            // Each pair stands for one backslash. Three and a quote give one backslash and a
            // literal quote; two and a quote give one backslash and a quoting quote.
            text.append(run / 2, L'\\');
            i += run;
            if (run % 2 == 1)
            {
                text += L'"';
                ++i;
                continue;
            }
            // An even run: the quote that follows is a quoting quote, handled below.
        }
        else if (c != L'"')
        {
            text += c;
            ++i;
            continue;
        }
        // A quoting quote: removed, unless it starts a doubled quote.
        ++i;
        // With this flag "a""b" becomes a"b.
        if ((m_flags & DoubledQuoteIsLiteral) && i < raw.size() && raw[i] == L'"')
        {
            text += L'"';
            ++i;
        }
    }

    if (text.empty())
        return;

    Entry entry;
    entry.first = first;
    // The last position is inclusive. Parse passes only non-empty ranges, so this cannot wrap.
    entry.last = end - 1;
    // Taken from the raw argument, because the text has already lost its quoting quotes. A lone
    // slash or dash is too short for an option and becomes a parameter.
    const bool quotedStart = raw[0] == L'"';
    const bool option =
        text.size() > 1 && IsOptionStart(text[0]) && !((m_flags & QuotedArgumentIsParameter) && quotedStart);
    if (!option)
    {
        entry.name = std::move(text);
        m_parameters.push_back(m_entries.size());
        m_entries.push_back(std::move(entry));
        return;
    }

    // For /dir=C:\x the equals sign is at 4, giving the name "dir" and the value "C:\x". Later
    // equals signs belong to the value.
    const size_t equals = text.find(L'=', 1);
    entry.isOption = true;
    entry.hasValue = equals != std::wstring::npos;
    entry.name = text.substr(1, entry.hasValue ? equals - 1 : std::wstring::npos);
    if (entry.hasValue)
        entry.value = text.substr(equals + 1);

    const auto known = m_options.find(entry.name);
    if (known != m_options.end())
    {
        // A repeated option updates the first entry, which keeps its place. After /a=1 /a the
        // option counts as having no value; the old text remains but GetValue does not return it.
        Entry& existing = m_entries[known->second];
        existing.hasValue = entry.hasValue;
        if (entry.hasValue)
            existing.value = std::move(entry.value);
        return;
    }
    // The index must be taken before the entry is added, and the name copied before the entry is
    // moved from.
    m_options.emplace(entry.name, m_entries.size());
    m_entries.push_back(std::move(entry));
}

bool CmdLine::HasNoArguments() const
{
    // The first parameter does not count as an argument; CheckAllUsed skips it too.
    return m_parameters.size() <= 1 && m_options.empty();
}

CmdLine::Entry* CmdLine::FindOption(std::wstring_view name)
{
    const auto found = m_options.find(std::wstring(name));
    return found == m_options.end() ? nullptr : &m_entries[found->second];
}

bool CmdLine::IsSet(std::wstring_view name, bool markUsed)
{
    Entry* entry = FindOption(name);
    // An option given with a value is not a switch: /a=1 makes this false and stays unmarked, so
    // CheckAllUsed reports it unless GetValue reads it.
    if (!entry || entry->hasValue)
        return false;
    if (markUsed)
        entry->used = true;
    return true;
}

bool CmdLine::GetValue(std::wstring_view name, std::wstring& value)
{
    Entry* entry = FindOption(name);
    // On failure the caller's value is left untouched, so it can hold a default beforehand.
    if (!entry || !entry->hasValue)
        return false;
    entry->used = true;
    value = entry->value;
    return true;
}

void CmdLine::CheckAllUsed() const
{
    // Everything unused is gathered before throwing, so one message lists it all, parameters
    // first.
    std::wstring message;
    const auto addLine = [&message](std::wstring line) {
        if (!message.empty())
            message += L'\n';
        message += line;
    };
    for (size_t i = 1; i < m_parameters.size(); ++i)
    {
        const Entry& parameter = m_entries[m_parameters[i]];
        if (!parameter.used)
            addLine(std::wstring(UnexpectedParameterText) + parameter.name + L".");
    }
    for (const auto& [name, index] : m_options)
    {
        const Entry& option = m_entries[index];
        if (option.used)
            continue;
        std::wstring line = std::wstring(UnexpectedOptionText) + option.name;
        if (option.hasValue)
            line += L"=" + option.value;
        addLine(line + L".");
    }
    if (!message.empty())
        throw Err(message);
}
