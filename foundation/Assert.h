#pragma once
// Internal consistency checks.
#include "foundation/WException.h"

class AssertionFailed : public virtual WException
{};

// Carries the assertion report as its description.
class StrAssertionFailed : public virtual AssertionFailed, public virtual WStrException
{
public:
    explicit StrAssertionFailed(std::wstring report) : WStrException(std::move(report)) {}
};

// Raises StrAssertionFailed with a report naming the module, process, source file, line and expression.
[[noreturn]] void Assert(const char* expression, const char* sourceFile, unsigned line);

// For checks where raising is not allowed (an exception may already be propagating): reports the
// failure on the console (and to a debugger) and ends the process with AssertionExitCode.
[[noreturn]] void AssertWithoutThrowing(const char* expression, const char* sourceFile, unsigned line);

constexpr UINT AssertionExitCode = 0x8805;

#define TN_ASSERT(expr) ((expr) ? (void)0 : Assert(#expr, __FILE__, __LINE__))
#define TN_ASSERT_NOTHROW(expr) ((expr) ? (void)0 : AssertWithoutThrowing(#expr, __FILE__, __LINE__))
