// A site laid out by the test as an installation leaves it, with the package's programs built for this
// test run, and helpers around the service manager and the registry.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "testsupport/MachineRead.h"
#include "testsupport/ScopedHandles.h"

// Path of a built 32-bit package program.
std::wstring BuiltProgram(const std::wstring& fileName);

std::string Narrow(const std::wstring& text);

bool FileExists(const std::wstring& path);
bool FolderExists(const std::wstring& path);

// A site folder C:\TnE2E-<pid>-<n>\<site folder>, where <site folder> is the site name.
class SiteFolder
{
public:
    // siteId empty: the default site.
    explicit SiteFolder(const std::wstring& siteId);

    const std::wstring& Root() const { return root_; } // the outermost folder the "installation" created
    const std::wstring& Dir() const { return dir_; }
    const std::wstring& SiteName() const { return siteName_; }
    const std::wstring& ServiceName() const { return serviceName_; }
    std::wstring Path(const std::wstring& name) const { return dir_ + L"\\" + name; }

    // Copies a built program into the site folder.
    void Place(const std::wstring& program) const;
    // Runs a program of the site folder with the arguments; its exit code and output.
    DWORD Run(const std::wstring& program, const std::wstring& arguments, std::string* output = nullptr) const;

private:
    std::wstring root_;
    std::wstring dir_;
    std::wstring siteName_;
    std::wstring serviceName_;
};

// Service manager helpers; 0 when the service does not exist.
using testsupport::ServiceState;
bool StartService(const std::wstring& serviceName);
// Waits up to 10 s for the state; the last state seen.
DWORD WaitForServiceState(const std::wstring& serviceName, DWORD state);

// HKEY_LOCAL_MACHINE / HKEY_CURRENT_USER helpers.
bool KeyExists(HKEY root, const std::wstring& subKey);
std::wstring ReadString(HKEY root, const std::wstring& subKey, const wchar_t* name);
void WriteString(HKEY root, const std::wstring& subKey, const wchar_t* name, const std::wstring& value);
void WriteNumber(HKEY root, const std::wstring& subKey, const wchar_t* name, DWORD value);
DWORD ReadNumber(HKEY root, const std::wstring& subKey, const wchar_t* name, DWORD missing);
