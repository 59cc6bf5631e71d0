#pragma once
// The text -help-codes prints: the exit codes and warning bits of the installer.
#include <string_view>

std::wstring_view ReturnCodeText();
