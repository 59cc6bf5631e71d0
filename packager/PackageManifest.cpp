/*
 * Reads a tab-separated manifest line by line and turns each line into a package entry with its
 * file content loaded into memory. Blank lines and lines starting with # are skipped, and the
 * others must have four fields. Entry names are not checked here; WriteContainer does that later.
 */
#include "PackageManifest.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// A trailing tab adds no empty field: "a<TAB>b<TAB>" gives two fields, so a line with an empty
// source file fails the count.
std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t'))
        fields.push_back(field);
    return fields;
}

} // namespace

std::vector<PackageEntry> ReadPackageManifest(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot open manifest '" + path + "'");
    std::vector<PackageEntry> entries;
    std::string line;
    // Skipped lines are counted too, so messages give the line's true place in the file.
    for (int lineNumber = 1; std::getline(in, line); ++lineNumber)
    {
        // Manifests with CRLF line ends would otherwise carry the \r into the source path.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> fields = SplitTabs(line);
        if (fields.size() != 4)
            throw std::runtime_error(path + ":" + std::to_string(lineNumber) + ": expected 4 tab-separated fields");
        // Parsing and file errors are thrown again with the manifest's path and line in front.
        try
        {
            PackageEntry entry;
            entry.name = fields[0];
            entry.group = ParseGroup(fields[1]);
            entry.platform = ParsePlatform(fields[2]);
            entry.data = ReadWholeFile(fields[3]);
            entries.push_back(std::move(entry));
        }
        catch (const std::exception& e)
        {
            throw std::runtime_error(path + ":" + std::to_string(lineNumber) + ": " + e.what());
        }
    }
    return entries;
}
