#pragma once
// Site names derived from directories, and the default directory of a site.
#include <string>
#include <string_view>

// The site name of a directory's last component: "Tandrel SSH Server - " + the rest after either prefix,
// otherwise the default name. Trailing backslashes are ignored.
std::wstring SiteNameFromDirectory(std::wstring_view directory);

// A site name reduced to its permitted characters; the default name when nothing of a named site is left.
std::wstring NormaliseSiteName(std::wstring_view name);

// The Program Files directory joined with the site's current name.
std::wstring DefaultInstallDir(std::wstring_view siteName);

// The native Program Files directory; "C:\Program Files" when it cannot be read.
std::wstring ProgramFilesDir();
