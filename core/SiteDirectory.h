#pragma once
// Where sites are installed by default.
#include <string>
#include <string_view>

// The Program Files directory joined with the site's current name.
std::wstring DefaultInstallDir(std::wstring_view siteName);

// The native Program Files directory; "C:\Program Files" when it cannot be read.
std::wstring ProgramFilesDir();
