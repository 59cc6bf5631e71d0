/*
 * Keeps the settings as a list of name and value texts; the permitted names, the defaults and the
 * kinds of value come from one fixed table. Defaults() creates an entry for each row, and Change()
 * is the one place where a value is replaced, so Import() applies the same checks to the lines of
 * a file. Change() overwrites entries and adds none, so a Settings object has to start from
 * Defaults().
 */
#include "programs/TssCfgManip/Settings.h"

#include <cwchar>
#include <cwctype>

#include "foundation/TextConversion.h"
#include "foundation/WException.h"

namespace {

enum class Kind
{
    Port,
    Count,
    YesNo,
    LogLevel,
    Text
};

struct SettingDefinition
{
    const wchar_t* name;
    const wchar_t* defaultValue;
    Kind kind;
};

// The row order is also the order of the lines in FileText(). Defaults() stores these values
// without checking them, so a new default must itself be valid for its kind.
constexpr SettingDefinition Definitions[] = {
    {L"ListenAddress", L"0.0.0.0", Kind::Text},       {L"ListenPort", L"22", Kind::Port},
    {L"PasswordAuthentication", L"yes", Kind::YesNo}, {L"PublicKeyAuthentication", L"yes", Kind::YesNo},
    {L"MaxConnections", L"100", Kind::Count},         {L"IdleTimeoutSeconds", L"0", Kind::Count},
    {L"LogLevel", L"info", Kind::LogLevel},           {L"Banner", L"", Kind::Text},
};

constexpr char FileHeader[] = "# Tandrel SSH Server settings\r\n";

std::wstring_view Trim(std::wstring_view text)
{
    while (!text.empty() && std::iswspace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && std::iswspace(text.back()))
        text.remove_suffix(1);
    return text;
}

bool IsNumber(std::wstring_view text, unsigned long low, unsigned long high)
{
    // At most nine digits keep the sum within 32 bits, so a long input cannot wrap round into the
    // range. "65536" is summed in full and then refused as a port, while "0022" gives 22 and
    // passes.
    if (text.empty() || text.size() > 9)
        return false;
    unsigned long value = 0;
    for (wchar_t c : text)
    {
        if (c < L'0' || c > L'9')
            return false;
        value = value * 10 + (c - L'0');
    }
    return value >= low && value <= high;
}

bool IsValid(Kind kind, std::wstring_view value)
{
    switch (kind)
    {
    case Kind::Port:
        return IsNumber(value, 1, 65535);
    case Kind::Count:
        return IsNumber(value, 0, 100000);
    case Kind::YesNo:
        return value == L"yes" || value == L"no";
    case Kind::LogLevel:
        return value == L"error" || value == L"warning" || value == L"info" || value == L"debug";
    case Kind::Text:
        // A line break inside the value would split it into two lines of the settings file.
        return value.find_first_of(L"\r\n") == std::wstring_view::npos;
    }
    return false;
}

const SettingDefinition* DefinitionOf(std::wstring_view name)
{
    // The comparison covers just name.size() characters, as a view need not end in a null. The
    // length test then rejects mere beginnings: "Listen" matches six characters of ListenAddress,
    // but that name has 13.
    for (const SettingDefinition& definition : Definitions)
        if (_wcsnicmp(definition.name, name.data(), name.size()) == 0 && std::wcslen(definition.name) == name.size())
            return &definition;
    return nullptr;
}

} // namespace

Settings Settings::Defaults()
{
    Settings settings;
    for (const SettingDefinition& definition : Definitions)
        settings.values_.push_back({definition.name, definition.defaultValue});
    return settings;
}

SettingChange Settings::Change(std::wstring_view name, std::wstring_view value)
{
    const SettingDefinition* definition = DefinitionOf(name);
    if (!definition)
        return SettingChange::UnknownName;
    if (!IsValid(definition->kind, value))
        return SettingChange::InvalidValue;
    for (Setting& setting : values_)
        if (setting.name == definition->name)
            setting.value = value;
    return SettingChange::Made;
}

bool Settings::Import(std::string_view fileText)
{
    std::wstring text;
    try
    {
        text = Utf8ToWide(fileText);
    }
    catch (const WException&)
    {
        return false;
    }
    // A byte order mark would otherwise count as part of the first line's name.
    if (!text.empty() && text.front() == 0xFEFF)
        text.erase(0, 1);
    bool complete = true;
    size_t start = 0;
    // The last line needs no line feed: end becomes text.size(), start moves one past it and the
    // loop stops. Trim removes the carriage return of a Windows line end.
    while (start <= text.size())
    {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos)
            end = text.size();
        const std::wstring_view line = Trim(std::wstring_view(text).substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == L'#' || line.front() == L';')
            continue;
        // The first equals sign separates, so "Banner=a=b" gives the value "a=b". When a name
        // occurs twice, the last valid value stays.
        const size_t equals = line.find(L'=');
        if (equals == std::wstring_view::npos ||
            Change(Trim(line.substr(0, equals)), Trim(line.substr(equals + 1))) != SettingChange::Made)
            complete = false;
    }
    return complete;
}

std::string Settings::FileText() const
{
    std::string text = FileHeader;
    for (const Setting& setting : values_)
        text += WideToUtf8(setting.name + L"=" + setting.value) + "\r\n";
    return text;
}

const std::wstring* Settings::Find(std::wstring_view name) const
{
    const SettingDefinition* definition = DefinitionOf(name);
    if (!definition)
        return nullptr;
    for (const Setting& setting : values_)
        if (setting.name == definition->name)
            return &setting.value;
    return nullptr;
}
