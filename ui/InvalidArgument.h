#pragma once
// A caller broke a function's contract: a programming error, not a failure of the machine.
#include <string_view>
#include "foundation/WException.h"

class StrInvalidArgument : public WStrException
{
public:
    explicit StrInvalidArgument(std::wstring_view message) : WStrException(std::wstring(message)) {}
};
