#pragma once
// Runs the option processing of one command line as the installation run does, and reports how it ended.
#include <windows.h>
#include <string>

struct OptionsOutcome
{
    enum Kind
    {
        Accepted,
        SilentExitCode,
        UsageError
    } kind = Accepted;
    DWORD exitCode = 0; // for SilentExitCode
    std::wstring message; // for UsageError
};

// Puts both state records back to their initial values.
void ResetInstallerStates();

// ReadInstallerOptions, ReadProductOptions and CheckAllUsed on a fresh state. Other exceptions pass.
OptionsOutcome ProcessOptions(const std::wstring& commandLine);
