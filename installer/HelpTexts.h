#pragma once
// The usage text printed after a usage error and the full help of -help.
#include <string>

const std::wstring& UsageText();
const std::wstring& HelpText();
