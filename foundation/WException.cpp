#include "foundation/WException.h"
#include "foundation/TextConversion.h"
#include "foundation/WindowsErrorText.h"

const char* WException::what() const noexcept
{
    if (!m_whatCached)
    {
        try
        {
            m_what = WideToNarrow(Description(), CP_ACP);
        }
        catch (...)
        {
            return WhatConversionFailed;
        }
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
            m_description = m_callName + L" failed: " + WindowsErrorText(m_code);
    }
    return m_description;
}
