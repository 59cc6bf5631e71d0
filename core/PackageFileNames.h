#pragma once
// Names of the package's files and folders that the installation relies on.
#include <string_view>

namespace PackageFileName {
inline constexpr std::wstring_view Uninstaller = L"uninst.exe";
inline constexpr std::wstring_view Server = L"TnSshServer.exe";
inline constexpr std::wstring_view AuthenticationPackage = L"TnLsa.dll";
inline constexpr std::wstring_view ControlPanel = L"TssCtrl.exe";
inline constexpr std::wstring_view ConfigurationTool = L"TssCfg.exe";
inline constexpr std::wstring_view ConfigurationManipulator = L"TssCfgManip.exe";
inline constexpr std::wstring_view Status = L"TssStat.exe";
inline constexpr std::wstring_view TermInfoDir = L"TermInfo";
// The package's longest entry name (a test compares it with the package).
inline constexpr std::wstring_view LongestEntryName = L"TermInfo\\xterm-16color";
// The empty marker file the installation writes into its folder.
inline constexpr std::wstring_view Marker = L"pelvarh.dir";
} // namespace PackageFileName
