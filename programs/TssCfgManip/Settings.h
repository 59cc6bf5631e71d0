// The server's settings: named values with defaults, read from and written to text files of lines
// "Name=Value" (UTF-8; empty lines and lines beginning with "#" or ";" are comments).
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct Setting
{
    std::wstring name;
    std::wstring value;
};

// The outcome of changing one setting.
enum class SettingChange
{
    Made,
    UnknownName,
    InvalidValue
};

class Settings
{
public:
    // Every setting with its default value.
    static Settings Defaults();

    // Takes over each line's value. Returns false when any line could not be taken over (unknown name,
    // invalid value, malformed line); the other lines are still applied.
    bool Import(std::string_view fileText);

    // The whole table as file text.
    std::string FileText() const;

    // The value of the setting with this name (letter case ignored); null for an unknown name.
    const std::wstring* Find(std::wstring_view name) const;

    // Sets the named setting (letter case ignored) when the value is valid for it.
    SettingChange Change(std::wstring_view name, std::wstring_view value);

private:
    std::vector<Setting> values_;
};
