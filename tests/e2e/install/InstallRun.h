// Running a built installer and reading back what a fresh installation leaves on the machine.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "testsupport/MachineRead.h"
#include "testsupport/MachineSnapshot.h"

using Lines = std::vector<std::wstring>;

struct InstallerRun
{
    DWORD exitCode = 0;
    bool timedOut = false;
    Lines lines; // every console line, the started programs' own included
    Lines installerLines; // only the lines in the installer's own forms
};

// Runs the installer (the built one when exe is empty, else a test program of that name) with the arguments.
InstallerRun RunInstaller(const std::wstring& exe, const std::wstring& arguments);

// The package's files for the running platform, in package order.
std::vector<std::wstring> PackageFiles();

// The lines a fresh installation of the site into installDir prints, up to the completion line.
struct FreshLinesOptions
{
    bool startService = false;
};
Lines FreshInstallationLines(const std::wstring& siteName, const std::wstring& installDir,
                             const FreshLinesOptions& options = {});

// The uninstall command list a fresh installation stores.
std::wstring FreshUninstallCommands(const std::wstring& siteName, const std::wstring& installDir);

std::wstring ProgramsFolderPath();
std::wstring CommonAdminToolsPath();
std::wstring ServiceNameOf(const std::wstring& siteName);

// HKLM values in the installer's registry view; empty when missing.
using testsupport::MachineNumber;
using testsupport::MachineString;
std::vector<std::wstring> MachineValueNames(const std::wstring& subKey);

// Makes HKLM\subKey a registry link to a key that does not exist: opening or creating through it fails.
void CreateDanglingLink(const std::wstring& subKey);

// Machine state before and after a run, without the product key (created before the operations and kept).
testsupport::MachineSnapshot TakeSnapshot();
std::string DiffWithoutProductKey(const testsupport::MachineSnapshot& before,
                                  const testsupport::MachineSnapshot& after);

// Whether a service of that name is registered, and its state (0 when missing).
DWORD ServiceState(const std::wstring& name, bool* exists);
// A CLSID key whose LocalServer32 names the program, or empty.
std::wstring ClassRegisteredFor(const std::wstring& programPath);

bool FileExists(const std::wstring& path);
