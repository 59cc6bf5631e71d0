#pragma once
// Where an extraction puts the package's entries.
#include <string>

struct InstallTargets
{
    std::wstring targetDir; // entries without a fixed path: targetDir joined with the entry's name
    std::wstring group1Path; // fixed full paths for the entry of group 1, 2 and 4; empty = the target directory
    std::wstring group2Path;
    std::wstring group4Path;
};
