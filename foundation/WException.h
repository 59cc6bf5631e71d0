#pragma once
// Exceptions that carry a wide-text description.
#include <windows.h>
#include <exception>
#include <string>
#include <string_view>

// Base of every exception with a wide description; what() is its ANSI copy.
class WException : public virtual std::exception
{
public:
    static constexpr const char* WhatConversionFailed =
        "[WException: conversion of exception description to ANSI code page failed]";

    virtual std::wstring_view Description() const = 0;
    const char* what() const noexcept override;
    ~WException() override;

private:
    mutable std::string m_what;
    mutable bool m_whatCached = false;
};

// An exception with its own message.
class WStrException : public virtual WException
{
public:
    explicit WStrException(std::wstring message) : m_message(std::move(message)) {}
    std::wstring_view Description() const override { return m_message; }

private:
    std::wstring m_message;
};

// An exception whose message is a constant text that outlives it.
class WLitException : public virtual WException
{
public:
    explicit WLitException(std::wstring_view text) : m_text(text.data()), m_length(text.size()) {}
    std::wstring_view Description() const override { return std::wstring_view(m_text, m_length); }

private:
    const wchar_t* m_text;
    size_t m_length;
};

class N2WException : public WException
{
public:
    static constexpr std::wstring_view Text = L"Narrow-to-wide conversion failed";
    std::wstring_view Description() const override { return Text; }
};

class W2NException : public WException
{
public:
    static constexpr std::wstring_view Text = L"Wide-to-narrow conversion failed";
    std::wstring_view Description() const override { return Text; }
};

// A failed Windows call: its name (such as "CreateFile()") and error code.
class SystemError : public WException
{
public:
    SystemError(std::wstring callName, DWORD code) : m_callName(std::move(callName)), m_code(code) {}

    const std::wstring& CallName() const { return m_callName; }
    DWORD Code() const { return m_code; }
    std::wstring_view Description() const override;

private:
    std::wstring m_callName;
    DWORD m_code;
    mutable std::wstring m_description;
};

// An installation failure message.
class InstallError : public WStrException
{
public:
    explicit InstallError(std::wstring message) : WStrException(std::move(message)) {}
};
