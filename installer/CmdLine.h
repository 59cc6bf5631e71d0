#pragma once
// Cuts a command line into parameters and options and tracks which of them were used.
#include <windows.h>
#include <map>
#include <string>
#include <string_view>
#include <vector>
#include "foundation/WException.h"

class CmdLine
{
public:
    // A usage error; the run ends with the message and the usage text.
    class Err : public WStrException
    {
    public:
        explicit Err(std::wstring message) : WStrException(std::move(message)) {}
    };

    // Parsing flags.
    static constexpr DWORD BackslashEscapesQuote = 1;
    static constexpr DWORD DoubledQuoteIsLiteral = 2;
    static constexpr DWORD SlashIntroducesOption = 4;
    static constexpr DWORD OnlySlashIntroducesOption = 8;
    static constexpr DWORD QuotedArgumentIsParameter = 16;
    // The flags the installer parses its own command line with.
    static constexpr DWORD InstallerFlags = BackslashEscapesQuote | DoubledQuoteIsLiteral | SlashIntroducesOption;

    static constexpr std::wstring_view UnexpectedParameterText = L"Unexpected command option: ";
    static constexpr std::wstring_view UnexpectedOptionText = L"Unexpected command parameter: -";

    // One parameter, or one distinct option name.
    struct Entry
    {
        DWORD first = 0; // position of the argument's first character
        DWORD last = 0; // position of its last character
        bool used = false;
        bool isOption = false;
        std::wstring name;
        bool hasValue = false;
        std::wstring value;
    };

    CmdLine(std::wstring commandLine, DWORD flags);

    // At most the program path and no option.
    bool HasNoArguments() const;
    // True only for an option given without a value.
    bool IsSet(std::wstring_view name, bool markUsed = true);
    // True only for an option given with a value (possibly empty); value is left alone otherwise.
    bool GetValue(std::wstring_view name, std::wstring& value);
    // Raises Err listing every parameter (but the program path) and option that nothing used.
    void CheckAllUsed() const;

    const std::wstring& Text() const { return m_commandLine; }
    const std::vector<Entry>& Entries() const { return m_entries; }
    const std::vector<size_t>& Parameters() const { return m_parameters; }

private:
    struct NameLess
    {
        bool operator()(const std::wstring& a, const std::wstring& b) const
        {
            return _wcsicmp(a.c_str(), b.c_str()) < 0;
        }
    };

    void Parse();
    void ProcessArgument(DWORD first, DWORD end);
    bool IsOptionStart(wchar_t c) const;
    Entry* FindOption(std::wstring_view name);

    std::wstring m_commandLine;
    DWORD m_flags;
    std::vector<Entry> m_entries;
    std::vector<size_t> m_parameters;
    std::map<std::wstring, size_t, NameLess> m_options;
};
