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

    const std::wstring* Find(std::wstring_view name) const;

private:
    bool Apply(std::wstring_view name, std::wstring_view value);
    std::vector<Setting> values_;
};
