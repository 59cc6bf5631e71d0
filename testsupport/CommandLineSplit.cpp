/*
 * Splits a command line with CommandLineToArgvW and copies the arguments, returning an empty list
 * if the call fails.
 */
#include "testsupport/CommandLineSplit.h"

#include <windows.h>
#include <shellapi.h>

namespace testsupport {

std::vector<std::wstring> SplitCommandLine(const std::wstring& commandLine)
{
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(commandLine.c_str(), &count);
    std::vector<std::wstring> result;
    if (arguments == nullptr)
        return result;
    for (int i = 0; i < count; ++i)
        result.emplace_back(arguments[i]);
    // One call frees the array together with its strings.
    LocalFree(arguments);
    return result;
}

} // namespace testsupport
