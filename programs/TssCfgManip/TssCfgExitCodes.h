// Exit codes of the configuration tool: below 100 a set of warning bits, 100 and above a failure.
#pragma once

#include <windows.h>

namespace TssCfgExitCode {
constexpr DWORD Success = 0;
// Warning bit: a settings or key file could be imported only in part, or not at all.
constexpr DWORD ConfigurationNotImported = 4;
constexpr DWORD KeypairNotGenerated = 120;
constexpr DWORD ConfigurationNotSaved = 121;
constexpr DWORD UsageError = 122;
// An abort on a warning: 900 + the warning bits that caused it.
constexpr DWORD AbortOnWarningBase = 900;
} // namespace TssCfgExitCode
