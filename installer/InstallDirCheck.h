#pragma once
// The folder given with -installDir: made absolute and canonical, and refused when it is not a folder of its own.
#include <string>
#include <string_view>

inline constexpr std::wstring_view InstallDirNotAPathText = L"The '-installDir' parameter does not name a folder: ";
inline constexpr std::wstring_view InstallDirIsDriveRelativeText =
    L"The '-installDir' parameter names a folder relative to the current folder of a drive: ";
inline constexpr std::wstring_view InstallDirIsRootText =
    L"The '-installDir' parameter names the root of a drive or share: ";
inline constexpr std::wstring_view InstallDirIsDeviceText =
    L"The '-installDir' parameter names a device or a path of the \\\\?\\ or \\\\.\\ form: ";
inline constexpr std::wstring_view InstallDirInWindowsText =
    L"The '-installDir' parameter names the Windows folder or a folder below it: ";
inline constexpr std::wstring_view InstallDirIsProgramFilesText =
    L"The '-installDir' parameter names the program-files folder itself: ";

// The absolute form of given (GetFullPathNameW) without trailing backslashes, spaces and dots.
// Raises CmdLine::Err with one of the texts above (followed by the folder) when the folder is a drive or share
// root, drive-relative ("C:folder"), a device, the Windows folder or a folder below it, or a program-files folder itself.
std::wstring CheckedInstallDir(std::wstring_view given);
