/*
 * Finds shell folders by trying sources in turn: the shell's own function first, then string
 * values in the registry, then, for some folders, a path built from another lookup. An empty
 * string means that a source had no answer, and it is what makes the next source run.
 * CommonAdminToolsFolder falls back on CommonProgramsFolder, which falls back on ProgramsFolder,
 * so one failed lookup can pass through all three.
 */
#include "InstallLib/ShellFolders.h"

#include <windows.h>
#include <shlobj.h>

#include <string_view>

#include "winsys/Path.h"
#include "winsys/RegRead.h"
#include "winsys/SystemDlls.h"
#include "winsys/WindowsVersion.h"

namespace {
constexpr std::wstring_view ShellFoldersKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr std::wstring_view UserShellFoldersKey =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr std::wstring_view NT4AdminToolsFolder = L"Administrative Tools (Common)";
constexpr std::wstring_view AdminToolsFolder = L"Administrative Tools";

using SHGetSpecialFolderPathWFunction = BOOL(WINAPI*)(HWND, LPWSTR, int, BOOL);

// The shell's answer for the folder, or empty.
std::wstring ShellFolderPath(int csidl)
{
    const Ravix::Shell32Dll shell32;
    // Looked up at run time, so a shell32.dll without this export leads to the registry fallback
    // instead of a load failure.
    const auto getPath = shell32.GetFunctionOrNull<SHGetSpecialFolderPathWFunction>("SHGetSpecialFolderPathW");
    if (!getPath)
        return {};
    wchar_t path[MAX_PATH + 1] = {};
    // TRUE asks the shell to create the folder when it does not exist yet.
    if (!getPath(nullptr, path, csidl, TRUE))
        return {};
    return path;
}

// A string value naming the folder, or empty.
std::wstring RegistryFolderPath(HKEY root, std::wstring_view subKey, std::wstring_view valueName)
{
    std::wstring path;
    const Ravix::CRegRead<0, 0> read(root, subKey, valueName, path);
    return path;
}
} // namespace

std::wstring ProgramsFolder()
{
    std::wstring path = ShellFolderPath(CSIDL_PROGRAMS);
    if (path.empty())
        path = RegistryFolderPath(HKEY_CURRENT_USER, ShellFoldersKey, L"Programs");
    if (path.empty())
        path = RegistryFolderPath(HKEY_CURRENT_USER, UserShellFoldersKey, L"Programs");
    return path;
}

std::wstring CommonProgramsFolder()
{
    std::wstring path = ShellFolderPath(CSIDL_COMMON_PROGRAMS);
    if (path.empty())
        path = RegistryFolderPath(HKEY_LOCAL_MACHINE, ShellFoldersKey, L"Common Programs");
    if (path.empty())
        path = ProgramsFolder();
    return path;
}

std::wstring CommonAppDataFolder()
{
    std::wstring path = ShellFolderPath(CSIDL_COMMON_APPDATA);
    if (path.empty())
        path = RegistryFolderPath(HKEY_LOCAL_MACHINE, ShellFoldersKey, L"Common AppData");
    return path;
}

std::wstring CommonAdminToolsFolder()
{
    std::wstring path = ShellFolderPath(CSIDL_COMMON_ADMINTOOLS);
    if (path.empty())
        path = RegistryFolderPath(HKEY_LOCAL_MACHINE, ShellFoldersKey, L"Common Administrative Tools");
    if (!path.empty())
        return path;

    const std::wstring commonPrograms = CommonProgramsFolder();
    if (commonPrograms.empty())
        return {};
    const WindowsVersion& version = CurrentWindowsVersion();
    // Reached only when neither the shell nor the registry named the folder. Version 4.0 gets the
    // name with "(Common)", 5.0 and 5.1 the plain name, and a later one such as 6.1 an empty
    // result.
    if (version.platform == VER_PLATFORM_WIN32_NT && version.major == 4 && version.minor == 0)
        return JoinPath(commonPrograms, NT4AdminToolsFolder);
    if (version.platform == VER_PLATFORM_WIN32_NT && version.major == 5 && version.minor <= 1)
        return JoinPath(commonPrograms, AdminToolsFolder);
    return {};
}
