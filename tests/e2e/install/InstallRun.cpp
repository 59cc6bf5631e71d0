/*
 * Runs an installer as a child process, sorts its console output, and works out what a fresh
 * installation should print and store, for tests to compare. RunInstaller captures the output and
 * keeps every line, plus a filtered list of those whose beginning matches a known installer form.
 * FreshInstallationLines and FreshUninstallCommands build their expectations from the same package
 * list, shell folders and path joining, so a change in the package or the steps has to reach both.
 * The remaining functions read registry, service and file state directly through Windows calls,
 * and one plants a broken registry link to provoke failures.
 */
#include "InstallRun.h"

#include <shlobj.h>

#include <algorithm>
#include <stdexcept>

#include "testsupport/ProcessRunner.h"
#include "testsupport/TestEnv.h"
#include "tests/e2e/ExpectedPackage.h"

using testsupport::TestEnv;

namespace {

// Beginnings of the lines the installer prints itself.
const wchar_t* const InstallerLineForms[] = {L"Creating ",
                                             L"Installing file '",
                                             L"Registering ",
                                             L"Setting up authentication package '",
                                             L"Rollback: ",
                                             L"Restarting ",
                                             L"ERROR: ",
                                             L"Warning: ",
                                             L"Note: ",
                                             L"Aborting...",
                                             L"Tandrel SSH Server 6.31 installation",
                                             L"Scheduling",
                                             L"Uninstalling"};

bool IsInstallerLine(const std::wstring& line)
{
    // Blank lines count as the installer's own, so an unexpected empty line shows up when whole
    // lists are compared.
    if (line.empty())
        return true;
    // rfind with position 0 can match only at the start, so a form in the middle of a program's
    // line does not count. The match is case-sensitive.
    for (const wchar_t* form : InstallerLineForms)
        if (line.rfind(form, 0) == 0)
            return true;
    return false;
}

std::wstring Join(const std::wstring& a, const std::wstring& b)
{
    // Avoids a doubled separator when a is a root such as "C:\". The first part must not be empty,
    // because back() is called on it.
    return a.back() == L'\\' ? a + b : a + L"\\" + b;
}

std::wstring ShellFolder(int csidl)
{
    wchar_t path[MAX_PATH] = {};
    // TRUE asks Windows to create the folder if it is missing.
    SHGetSpecialFolderPathW(nullptr, path, csidl, TRUE);
    return path;
}

std::wstring Quoted(const std::wstring& text)
{
    // The leading space lets callers append pieces one after another to a command line.
    return L" \"" + text + L"\"";
}

std::wstring Upper(std::wstring text)
{
    // Works in place on the by-value copy, so the caller's string keeps its case.
    CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

} // namespace

InstallerRun RunInstaller(const std::wstring& exe, const std::wstring& arguments)
{
    const std::wstring path = exe.empty() ? TestEnv::InstallerPath() : TestEnv::TestProgram(exe);
    testsupport::ProcessOptions options;
    // Five minutes, after which the result is reported through timedOut.
    options.timeoutMs = 300000;
    // Only the program path is quoted here. The arguments go through as given, so a caller must
    // quote any that contain spaces.
    const testsupport::ProcessResult result =
        testsupport::RunCaptured(testsupport::QuoteArgument(path) + L" " + arguments, options);
    InstallerRun run;
    run.exitCode = result.exitCode;
    run.timedOut = result.timedOut;
    run.lines = testsupport::AnsiLines(result.output);
    // Filtering keeps the printed order, which the tests rely on when they compare lists or look
    // at the last line.
    for (const std::wstring& line : run.lines)
        if (IsInstallerLine(line))
            run.installerLines.push_back(line);
    return run;
}

std::vector<std::wstring> PackageFiles()
{
    return expected_package::NamesForThisPrefix();
}

std::wstring ProgramsFolderPath()
{
    return ShellFolder(CSIDL_PROGRAMS);
}
std::wstring CommonAdminToolsPath()
{
    return ShellFolder(CSIDL_COMMON_ADMINTOOLS);
}

std::wstring ServiceNameOf(const std::wstring& siteName)
{
    // "Tandrel SSH Server - Lab" becomes "TnSshServer-Lab". A name without this prefix, such as
    // the default site's "Tandrel SSH Server", gives plain "TnSshServer".
    const std::wstring prefix = L"Tandrel SSH Server - ";
    return siteName.rfind(prefix, 0) == 0 ? L"TnSshServer-" + siteName.substr(prefix.size()) : L"TnSshServer";
}

Lines FreshInstallationLines(const std::wstring& siteName, const std::wstring& installDir,
                             const FreshLinesOptions& options)
{
    // The order is the order of the installation steps and is part of the expectation. The restart
    // warning and the completion line are left for the caller to append.
    Lines lines{L"Creating Tandrel registry key", L"Creating directory '" + installDir + L"'",
                L"Creating directory '" + Join(installDir, L"TermInfo") + L"'"};
    for (const std::wstring& file : PackageFiles())
        lines.push_back(L"Installing file '" + Join(installDir, file) + L"'");
    // Installed after the package files and not taken from PackageFiles, so it needs its own line
    // here and its own -delFile in FreshUninstallCommands.
    lines.push_back(L"Installing file '" + Join(installDir, L"pelvarh.dir") + L"'");
    const std::wstring menu = Join(ProgramsFolderPath(), siteName);
    lines.push_back(L"Creating directory '" + menu + L"'");
    lines.push_back(L"Creating shortcut '" + Join(menu, siteName + L" Control Panel.lnk") + L"'");
    lines.push_back(L"Creating shortcut '" + Join(menu, L"Uninstall " + siteName + L".lnk") + L"'");
    // This shortcut goes straight into the common folder, so no "Creating directory" line precedes
    // it, unlike the site's menu folder.
    lines.push_back(L"Creating shortcut '" + Join(CommonAdminToolsPath(), siteName + L" Control Panel.lnk") + L"'");
    lines.push_back(L"Registering service '" + Join(installDir, L"TnSshServer.exe") + L"'");
    lines.push_back(L"Setting up authentication package 'TnLsa.dll'");
    lines.push_back(L"Registering server '" + Join(installDir, L"TssCfgManip.exe") + L"'");
    lines.push_back(L"Registering uninstaller");
    if (options.startService)
        lines.push_back(L"Restarting " + siteName + L" service.");
    return lines;
}

// Builds one string that is compared whole with the stored value, so order, spacing and quoting
// all count. After the stop, kill and uninstall-program commands, the entries follow the creation
// order of FreshInstallationLines: directories before the files in them, then shortcuts, service,
// authentication package and server.
std::wstring FreshUninstallCommands(const std::wstring& siteName, const std::wstring& installDir)
{
    std::wstring commands =
        L" -feedback=0" + Quoted(L"-workDir=" + installDir) + Quoted(L"-stopSvc=" + ServiceNameOf(siteName));
    // One -killProc for each listed program, in this order.
    for (const wchar_t* program : {L"TssCtrl.exe", L"TssCfg.exe", L"TssCfgManip.exe", L"TssStat.exe"})
        commands += Quoted(L"-killProc=" + Join(installDir, program));
    commands += Quoted(L"-execUninst=" + Join(installDir, L"TssCtrl.exe"));
    commands += Quoted(L"-delPelvarhDir=" + Join(installDir, L"pelvarh.dir"));
    commands += Quoted(L"-delDir=" + installDir);
    commands += Quoted(L"-delDir=" + Join(installDir, L"TermInfo"));
    for (const std::wstring& file : PackageFiles())
        commands += Quoted(L"-delFile=" + Join(installDir, file));
    commands += Quoted(L"-delFile=" + Join(installDir, L"pelvarh.dir"));
    const std::wstring menu = Join(ProgramsFolderPath(), siteName);
    commands += Quoted(L"-delDir=" + menu);
    commands += Quoted(L"-delFile=" + Join(menu, siteName + L" Control Panel.lnk"));
    commands += Quoted(L"-delFile=" + Join(menu, L"Uninstall " + siteName + L".lnk"));
    commands += Quoted(L"-delFile=" + Join(CommonAdminToolsPath(), siteName + L" Control Panel.lnk"));
    commands += Quoted(L"-unregSvc=" + Join(installDir, L"TnSshServer.exe"));
    commands += L" -rmTnLsa=yes";
    commands += Quoted(L"-unregSvr=" + Join(installDir, L"TssCfgManip.exe"));
    commands +=
        Quoted(L"-delRegKey=HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + siteName);
    return commands;
}

std::vector<std::wstring> MachineValueNames(const std::wstring& subKey)
{
    std::vector<std::wstring> names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    // The index runs until the call fails, which is also how the end of the values is reported.
    for (DWORD i = 0;; ++i)
    {
        wchar_t name[256];
        // Has to be set again for each value, because the call replaces it with the length of the
        // name it returned.
        DWORD length = 256;
        if (RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.push_back(name);
    }
    RegCloseKey(key);
    // Sorted so that callers can compare against a fixed list whatever order the registry returns.
    std::sort(names.begin(), names.end());
    return names;
}

void CreateDanglingLink(const std::wstring& subKey)
{
    HKEY key = nullptr;
    // REG_OPTION_CREATE_LINK makes the key itself a link, and KEY_CREATE_LINK is the access right
    // that goes with it.
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, nullptr, REG_OPTION_CREATE_LINK,
                        KEY_ALL_ACCESS | KEY_CREATE_LINK, nullptr, &key, nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("link key not created");
    // A link target is a native registry path, so it starts with \Registry\Machine and not with
    // HKEY_LOCAL_MACHINE.
    const std::wstring target = L"\\Registry\\Machine\\Software\\TnNoSuchKey\\Target";
    // The size is in bytes and leaves out the terminating null, since a link target is stored
    // without one.
    const LONG result =
        RegSetValueExW(key, L"SymbolicLinkValue", 0, REG_LINK, reinterpret_cast<const BYTE*>(target.c_str()),
                       static_cast<DWORD>(target.size() * sizeof(wchar_t)));
    // Closed before the result is checked, so the throw below does not leak the handle.
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        throw std::runtime_error("link target not set");
}

testsupport::MachineSnapshot TakeSnapshot()
{
    return testsupport::MachineSnapshot::Take(testsupport::SnapshotAreas::Default());
}

std::string DiffWithoutProductKey(const testsupport::MachineSnapshot& before, const testsupport::MachineSnapshot& after)
{
    // Differences matching these patterns are left out, so an empty result means that nothing
    // outside the product key changed. State under that key needs a check of its own.
    return before.Diff(after,
                       {L"HKLM*\\SOFTWARE\\Tandrel", L"HKLM*\\SOFTWARE\\Tandrel\\*", L"HKLM*\\SOFTWARE\\Tandrel : *"});
}

DWORD ServiceState(const std::wstring& name, bool* exists)
{
    *exists = false;
    // Asks for connect rights only, and below for status rights only, as nothing is changed.
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager)
        return 0;
    DWORD state = 0;
    if (SC_HANDLE service = OpenServiceW(manager, name.c_str(), SERVICE_QUERY_STATUS))
    {
        *exists = true;
        SERVICE_STATUS status{};
        // If the query fails the state stays 0 while *exists is already true, so 0 alone does not
        // prove that the service is missing.
        if (QueryServiceStatus(service, &status))
            state = status.dwCurrentState;
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
    return state;
}

std::wstring ClassRegisteredFor(const std::wstring& programPath)
{
    HKEY classes = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L"CLSID", 0, KEY_READ, &classes) != ERROR_SUCCESS)
        return {};
    std::wstring found;
    // Walks the subkeys of CLSID and stops at the first match or when the enumeration fails at its
    // end.
    for (DWORD i = 0; found.empty(); ++i)
    {
        wchar_t name[256];
        DWORD length = 256;
        if (RegEnumKeyExW(classes, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        wchar_t server[1024] = {};
        // Holds back one wchar_t of the zeroed buffer, so the text stays terminated: 2048 bytes
        // less 2 leaves 2046.
        DWORD size = sizeof server - sizeof(wchar_t);
        // A class without a LocalServer32 string, or with one too long for the buffer, is passed
        // over. Searching for the path inside the upper-cased value ignores case and allows quotes
        // or arguments around it.
        if (RegGetValueW(classes, (std::wstring(name) + L"\\LocalServer32").c_str(), nullptr, RRF_RT_REG_SZ, nullptr,
                         server, &size) == ERROR_SUCCESS &&
            Upper(server).find(Upper(programPath)) != std::wstring::npos)
            found = name;
    }
    RegCloseKey(classes);
    return found;
}

bool FileExists(const std::wstring& path)
{
    // Also true for a directory, since only the existence of attributes is tested.
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}
