// Where the running program lies, and the site its folder belongs to.
#pragma once

#include <string>

// Full path of the running executable. Raises SystemError.
std::wstring OwnExecutablePath();

// The folder holding the running executable.
std::wstring OwnFolder();

// The site name of the running executable's folder (its last component names the site).
std::wstring OwnSiteName();
