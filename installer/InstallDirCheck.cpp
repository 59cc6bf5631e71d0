#include "installer/InstallDirCheck.h"
#include <windows.h>
#include <cwchar>
#include <exception>
#include <vector>
#include "installer/CmdLine.h"
#include "winsys/Path.h"
#include "winsys/PathMakeAbs.h"
#include "winsys/RegRead.h"

namespace {
constexpr std::wstring_view CurrentVersionKeyPath = L"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
constexpr std::wstring_view BlankCharacters = L"\t\n\r ";

[[noreturn]] void Refuse(std::wstring_view text, const std::wstring& folder)
{
    throw CmdLine::Err(std::wstring(text) + folder);
}

std::wstring WithoutTrailing(std::wstring path, std::wstring_view characters)
{
    while (!path.empty() && characters.find(path.back()) != std::wstring_view::npos)
        path.pop_back();
    return path;
}

bool PathsEqual(std::wstring_view a, std::wstring_view b)
{
    return a.size() == b.size() && _wcsnicmp(a.data(), b.data(), a.size()) == 0;
}

// path is folder or lies below it.
bool IsAtOrBelow(std::wstring_view path, std::wstring_view folder)
{
    if (folder.empty() || path.size() < folder.size() || _wcsnicmp(path.data(), folder.data(), folder.size()) != 0)
        return false;
    return path.size() == folder.size() || path[folder.size()] == L'\\';
}

// "C:" or "C:folder": resolved against a current folder of that drive, which nothing here controls.
bool IsDriveRelative(std::wstring_view path)
{
    return path.size() >= 2 && path[1] == L':' && (path.size() == 2 || (path[2] != L'\\' && path[2] != L'/'));
}

bool IsDevicePath(std::wstring_view path)
{
    return path.substr(0, 4) == L"\\\\?\\" || path.substr(0, 4) == L"\\\\.\\" || path.substr(0, 4) == L"\\??\\";
}

std::vector<std::wstring> WindowsFolders()
{
    std::vector<std::wstring> folders;
    wchar_t buffer[MAX_PATH];
    for (auto query : {&GetWindowsDirectoryW, &GetSystemWindowsDirectoryW})
    {
        const UINT length = query(buffer, MAX_PATH);
        if (length > 0 && length < MAX_PATH)
            folders.push_back(WithoutTrailing(std::wstring(buffer, length), L"\\"));
    }
    return folders;
}

template <int View> void AddProgramFilesFolders(std::vector<std::wstring>& folders)
{
    for (const wchar_t* name : {L"ProgramFilesDir", L"ProgramFilesDir (x86)", L"ProgramW6432Dir"})
    {
        try
        {
            std::wstring folder;
            Ravix::CRegRead<1, View> read(CurrentVersionKeyPath, name, folder);
            if (!folder.empty())
                folders.push_back(WithoutTrailing(folder, L"\\"));
        }
        catch (const std::exception&)
        {
            // Not every system has every one of them.
        }
    }
}

std::vector<std::wstring> ProgramFilesFolders()
{
    std::vector<std::wstring> folders;
    AddProgramFilesFolders<Ravix::RegView::Own>(folders);
    AddProgramFilesFolders<Ravix::RegView::Bits64>(folders);
    return folders;
}
} // namespace

std::wstring CheckedInstallDir(std::wstring_view given)
{
    const size_t first = given.find_first_not_of(BlankCharacters);
    const std::wstring trimmed = first == std::wstring_view::npos
                                     ? std::wstring()
                                     : WithoutTrailing(std::wstring(given.substr(first)), BlankCharacters);
    if (IsDriveRelative(trimmed))
        Refuse(InstallDirIsDriveRelativeText, trimmed);
    std::wstring absolute;
    if (trimmed.empty() || Ravix::MakeAbsolutePath(trimmed, absolute) != 0)
        Refuse(InstallDirNotAPathText, std::wstring(given));
    const std::wstring folder = WithoutTrailing(absolute, L"\\ .");
    if (IsDevicePath(absolute))
        Refuse(InstallDirIsDeviceText, absolute);
    if (IsRootPath(folder))
        Refuse(InstallDirIsRootText, absolute);
    for (const std::wstring& windows : WindowsFolders())
    {
        if (IsAtOrBelow(folder, windows))
            Refuse(InstallDirInWindowsText, folder);
    }
    for (const std::wstring& programFiles : ProgramFilesFolders())
    {
        if (PathsEqual(folder, programFiles))
            Refuse(InstallDirIsProgramFilesText, folder);
    }
    return folder;
}
