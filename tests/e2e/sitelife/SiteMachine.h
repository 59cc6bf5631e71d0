// The life of installed sites as an administrator sees it: running the built installer, removing a site
// through its uninstall entry, and reading the machine state that sites share, with the Win32 API.
// Header only: every tests/e2e/sitelife*/ folder is its own test program and includes it.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/MachineRead.h"
#include "testsupport/ProcessRunner.h"
#include "testsupport/ScopedHandles.h"
#include "testsupport/TestEnv.h"

namespace sitelife {

using testsupport::MachineKeyExists;
using testsupport::ProcessResult;
using testsupport::ScopedHandle;
using testsupport::ScopedKey;

inline const std::wstring DefaultSite = L"Tandrel SSH Server";
inline const std::wstring LabSite = L"Tandrel SSH Server - Lab";

inline const std::wstring UninstallRoot = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline const std::wstring CountKey = L"SOFTWARE\\Tandrel\\TnLsa";
inline const std::wstring LsaKey = L"SYSTEM\\CurrentControlSet\\Control\\Lsa";
inline const wchar_t* const AuthenticationPackagesValue = L"Authentication Packages";
inline const std::wstring TnLsaListName = L"TnLsa";

// A fresh installation completes with this warning: LSA loads the new package only after a restart.
constexpr DWORD RestartRecommended = 16;
// Bit 0 of the uninstaller's exit code: the result follows through the mapping and the event.
constexpr DWORD ResultFollows = 1;
constexpr DWORD RunTimeoutMs = 180000;

inline std::wstring UninstallKeyPath(const std::wstring& site)
{
    return UninstallRoot + L"\\" + site;
}

// "TnSshServer" for the default site, "TnSshServer-<id>" for a named one.
inline std::wstring ServiceNameOf(const std::wstring& site)
{
    const std::wstring prefix = DefaultSite + L" - ";
    return site.compare(0, prefix.size(), prefix) == 0 ? L"TnSshServer-" + site.substr(prefix.size())
                                                       : std::wstring(L"TnSshServer");
}

// What the program wrote (standard error after its output), for failure messages.
inline std::string Printable(const ProcessResult& run)
{
    std::string text = run.output;
    if (!run.error.empty())
        text += "\n[stderr]\n" + run.error;
    return text;
}

inline std::vector<std::wstring> Lines(const ProcessResult& run)
{
    return testsupport::AnsiLines(run.output);
}

inline bool HasLine(const ProcessResult& run, const std::wstring& line)
{
    const std::vector<std::wstring> lines = Lines(run);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

inline std::wstring CompletionLine()
{
    return L"Tandrel SSH Server 6.31 installation completed.";
}

// watchOutput, when given, sees the standard output read so far each time more arrives.
inline ProcessResult RunProgram(const std::wstring& commandLine, testsupport::OutputWatch watchOutput = {})
{
    testsupport::ProcessOptions options;
    options.timeoutMs = RunTimeoutMs;
    options.watchOutput = std::move(watchOutput);
    return testsupport::RunCaptured(commandLine, options);
}

inline ProcessResult RunInstaller(const std::wstring& arguments, testsupport::OutputWatch watchOutput = {})
{
    return RunProgram(testsupport::QuoteArgument(testsupport::TestEnv::InstallerPath()) + L" " + arguments,
                      std::move(watchOutput));
}

inline ProcessResult InstallSite(const std::wstring& siteOption, testsupport::OutputWatch watchOutput = {})
{
    return RunInstaller(L"-acceptEULA " + siteOption, std::move(watchOutput));
}

// HKLM values in the installer's own (32-bit) view.
inline std::optional<std::wstring> MachineString(const std::wstring& subKey, const wchar_t* name)
{
    HKEY raw = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &raw) != ERROR_SUCCESS)
        return std::nullopt;
    ScopedKey key(raw);
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(raw, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
        return std::nullopt;
    std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(raw, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
        return std::nullopt;
    data.resize(wcsnlen(data.c_str(), size / sizeof(wchar_t)));
    return data;
}

inline std::optional<std::wstring> UninstallValue(const std::wstring& site, const wchar_t* name)
{
    return MachineString(UninstallKeyPath(site), name);
}

// The Program Files folder of the platform's own programs, where the installer puts sites by default.
inline std::wstring ProgramFilesPath()
{
    wchar_t path[MAX_PATH] = {};
    DWORD length = GetEnvironmentVariableW(L"ProgramW6432", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        length = GetEnvironmentVariableW(L"ProgramFiles", path, MAX_PATH);
    return std::wstring(path, length < MAX_PATH ? length : 0);
}

inline bool UninstallEntryExists(const std::wstring& site)
{
    return MachineKeyExists(UninstallKeyPath(site));
}

// Whether some class under HKCR\CLSID names the program as its LocalServer32 (32-bit view, as registered).
inline bool ClassRegisteredFor(const std::wstring& programPath)
{
    HKEY raw = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L"CLSID", 0, KEY_READ | KEY_WOW64_32KEY, &raw) != ERROR_SUCCESS)
        return false;
    const ScopedKey classes(raw);
    wchar_t name[256];
    for (DWORD index = 0;; ++index)
    {
        DWORD length = 256;
        if (RegEnumKeyExW(raw, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return false;
        wchar_t server[MAX_PATH * 2] = {};
        DWORD size = sizeof(server) - sizeof(wchar_t);
        const std::wstring subKey = std::wstring(name) + L"\\LocalServer32";
        if (RegGetValueW(raw, subKey.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, server, &size) != ERROR_SUCCESS)
            continue;
        std::wstring path = server;
        if (path.size() >= 2 && path.front() == L'"')
            path = path.substr(1, path.find(L'"', 1) - 1);
        if (_wcsicmp(path.c_str(), programPath.c_str()) == 0)
            return true;
    }
}

// "RefCount" of the shared authentication package (32-bit view); nullopt when missing.
inline std::optional<DWORD> RefCount()
{
    DWORD count = 0, size = sizeof(count), type = 0;
    HKEY raw = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, CountKey.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &raw) !=
        ERROR_SUCCESS)
        return std::nullopt;
    ScopedKey key(raw);
    if (RegQueryValueExW(raw, L"RefCount", nullptr, &type, reinterpret_cast<BYTE*>(&count), &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return std::nullopt;
    return count;
}

inline std::vector<std::wstring> AuthenticationPackages()
{
    std::vector<std::wstring> names;
    HKEY raw = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, LsaKey.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &raw) != ERROR_SUCCESS)
        return names;
    ScopedKey key(raw);
    DWORD size = 0;
    if (RegQueryValueExW(raw, AuthenticationPackagesValue, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return names;
    std::wstring data(size / sizeof(wchar_t) + 2, L'\0');
    if (RegQueryValueExW(raw, AuthenticationPackagesValue, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()),
                         &size) != ERROR_SUCCESS)
        return names;
    for (size_t at = 0; at < size / sizeof(wchar_t) && data[at] != L'\0';)
    {
        const size_t end = data.find(L'\0', at);
        names.push_back(data.substr(at, end - at));
        at = end + 1;
    }
    return names;
}

inline size_t TnLsaListings()
{
    const std::vector<std::wstring> names = AuthenticationPackages();
    return std::count_if(names.begin(), names.end(),
                         [](const std::wstring& name) { return _wcsicmp(name.c_str(), TnLsaListName.c_str()) == 0; });
}

// The authentication package in the native system directory, as this 32-bit process reaches it.
inline std::wstring InstalledTnLsaPath()
{
    wchar_t windows[MAX_PATH] = {};
    const UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    BOOL wow64 = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow64);
    return std::wstring(windows, length) + (wow64 ? L"\\sysnative\\TnLsa.dll" : L"\\system32\\TnLsa.dll");
}

// Which file a path names (volume and index) and when it was last written; nullopt when missing.
struct FileIdentity
{
    DWORD volume = 0, indexHigh = 0, indexLow = 0;
    FILETIME written = {};
    bool operator==(const FileIdentity& other) const
    {
        return volume == other.volume && indexHigh == other.indexHigh && indexLow == other.indexLow &&
               CompareFileTime(&written, &other.written) == 0;
    }
};

inline std::optional<FileIdentity> IdentityOf(const std::wstring& path)
{
    ScopedHandle file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!file || !GetFileInformationByHandle(file.get(), &info))
        return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow, info.ftLastWriteTime};
}

inline bool PathExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The removal of a site through its uninstall entry, with the result protocol the installer uses.
struct UninstallRun
{
    DWORD exitCode = 0;
    DWORD result = 0; // the exit code, or the value delivered through the mapping
    bool resultArrived = false;
    ProcessResult process;
};

struct ViewUnmapper
{
    void operator()(void* view) const { UnmapViewOfFile(view); }
};
using MappedView = std::unique_ptr<void, ViewUnmapper>;

struct ServiceHandleCloser
{
    void operator()(SC_HANDLE handle) const { CloseServiceHandle(handle); }
};
using ScopedService = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, ServiceHandleCloser>;

inline std::wstring HexHandle(HANDLE handle)
{
    wchar_t text[20];
    std::swprintf(text, 20, L"%lX", static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(handle)));
    return text;
}

// Runs the stored "UninstallString" with " -unat" and an inherited result mapping and event, as the
// installer runs a previous uninstaller, and waits for the result.
inline UninstallRun RunUninstallEntry(const std::wstring& site)
{
    UninstallRun run;
    const std::optional<std::wstring> command = UninstallValue(site, L"UninstallString");
    if (!command)
    {
        ADD_FAILURE() << "no UninstallString for the site";
        return run;
    }
    SECURITY_ATTRIBUTES inherited = {sizeof(inherited), nullptr, TRUE};
    ScopedHandle mapping(CreateFileMappingW(INVALID_HANDLE_VALUE, &inherited, PAGE_READWRITE, 0, 4, nullptr));
    ScopedHandle done(CreateEventW(&inherited, TRUE, FALSE, nullptr));
    if (!mapping || !done)
    {
        ADD_FAILURE() << "result channel not created: " << GetLastError();
        return run;
    }
    const MappedView view(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 4));
    run.process =
        RunProgram(*command + L" -unat -result=" + HexHandle(mapping.get()) + L" -done=" + HexHandle(done.get()));
    run.exitCode = run.result = run.process.exitCode;
    if (!run.process.timedOut && (run.exitCode & ResultFollows))
    {
        run.resultArrived = WaitForSingleObject(done.get(), RunTimeoutMs) == WAIT_OBJECT_0;
        if (run.resultArrived && view)
            run.result = *static_cast<const DWORD*>(view.get());
    }
    return run;
}

// Waits until the path is gone (the uninstaller's copy removes the folder after it has reported).
inline bool WaitUntilGone(const std::wstring& path, DWORD timeoutMs = 30000)
{
    for (DWORD waited = 0; PathExists(path); waited += 100)
    {
        if (waited >= timeoutMs)
            return false;
        Sleep(100);
    }
    return true;
}

// State of a service (0 when it is not registered).
inline DWORD ServiceState(const std::wstring& name)
{
    const ScopedService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    const ScopedService service(manager ? OpenServiceW(manager.get(), name.c_str(), SERVICE_QUERY_STATUS) : nullptr);
    SERVICE_STATUS status = {};
    return service && QueryServiceStatus(service.get(), &status) ? status.dwCurrentState : 0;
}

} // namespace sitelife
