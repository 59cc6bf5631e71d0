/*
 * Builds exception texts on first request and keeps them in mutable members, so the pointer or
 * view handed out stays valid while the exception lives.
 */
#include "foundation/WException.h"
#include "foundation/CallNames.h"
#include "foundation/CodePageText.h"
#include "foundation/WindowsErrorText.h"

const char* WException::what() const noexcept
{
    if (!m_whatCached)
    {
        std::optional<std::string> narrow = TryWideToNarrow(Description(), CP_ACP);
        // The failure is not cached, so the next call tries again.
        if (!narrow)
            return WhatConversionFailed;
        m_what = std::move(*narrow);
        m_whatCached = true;
    }
    return m_what.c_str();
}

WException::~WException() = default;

std::wstring_view SystemError::Description() const
{
    if (m_description.empty())
    {
        if (m_callName.empty())
            m_description = WindowsErrorText(m_code);
        else
            m_description = FailedCallText(m_callName) + WindowsErrorText(m_code);
    }
    return m_description;
}
