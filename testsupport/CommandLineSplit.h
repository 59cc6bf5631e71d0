#pragma once
// A command line cut into arguments the way CommandLineToArgvW (and so a program's wmain) does.
#include <string>
#include <vector>

namespace testsupport {

std::vector<std::wstring> SplitCommandLine(const std::wstring& commandLine);

} // namespace testsupport
