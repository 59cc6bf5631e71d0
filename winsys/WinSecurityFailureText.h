#pragma once
// The message text of a standard exception caught by the securing steps.
#include <exception>
#include <string>
#include "foundation/TextConversion.h"
#include "foundation/WException.h"

inline std::wstring FailureMessage(const std::exception& error)
{
    if (const auto* wide = dynamic_cast<const WException*>(&error))
        return std::wstring(wide->Description());
    try
    {
        return NarrowToWide(error.what());
    }
    catch (const std::exception&)
    {
        return {};
    }
}
