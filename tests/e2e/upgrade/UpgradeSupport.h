// Uninstall entries written by the test, installer runs with the stand-in uninstaller's log and mode, and
// the pending file operations, for the upgrade end-to-end tests.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "testsupport/MachineRead.h"
#include "testsupport/ProcessRunner.h"
#include "testsupport/TempDir.h"

using Lines = std::vector<std::wstring>;

struct Entry
{
    std::wstring keyName;
    std::wstring version; // empty: no "Version" value
    std::wstring installDir;
    std::wstring uninstallString; // empty: no "UninstallString" value
    std::wstring uninstallParam = L"-delRegKey=x";
};

void WriteEntry(const Entry& entry);
void DeleteEntry(const std::wstring& keyName);
bool EntryExists(const std::wstring& keyName);
void CreateDirectories(const std::wstring& path);

struct InstallerRun
{
    DWORD exitCode = 0;
    Lines lines;
    Lines commandLines; // what the stand-in uninstaller received, one per start
    std::wstring Text() const;
    // The lines from the first that begins with prefix on (empty when none does).
    Lines From(const std::wstring& prefix) const;
};

struct RunOptions
{
    std::wstring installer; // empty: the built installer
    std::wstring mode; // TN_FAKE_UNINST_MODE
    std::vector<std::pair<std::wstring, std::wstring>> environment;
};

InstallerRun RunInstaller(const std::wstring& arguments, const RunOptions& options = {});

std::wstring FakeUninstaller(); // quoted path of tn-fake-uninst.exe
std::wstring FakeUninstallerInstaller(); // tn-installer-fake-uninst.exe

std::wstring RunValue(const std::wstring& name); // HKCU Run; "(absent)" when missing
