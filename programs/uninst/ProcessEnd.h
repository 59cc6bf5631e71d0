// Ending the processes that run one of the site's programs.
#pragma once

#include <string>

// Terminates every process whose executable is the file at path (compared without regard to letter case)
// and waits for each to end. Returns how many were ended. Processes that cannot be opened are passed over.
unsigned EndProcessesOf(const std::wstring& path);
