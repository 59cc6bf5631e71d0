// The site's programs unregister themselves with their own switches before their files go.
#pragma once

#include <string>
#include <string_view>

namespace ProgramUnregistrationText {
inline constexpr std::wstring_view ServiceSwitch = L" /unregserver";
inline constexpr std::wstring_view ServerSwitch = L" /UnregServer";
inline constexpr std::wstring_view ExitCodeText = L"Error code 0x";
inline constexpr std::wstring_view Received = L" received";
}  // namespace ProgramUnregistrationText

// Runs "<path>" /unregserver and waits. Raises WException on a start failure or a non-zero exit code.
void UnregisterService(const std::wstring& path);

// An executable runs "<path>" /UnregServer; a DLL's DllUnregisterServer is called. Raises WException.
void UnregisterServer(const std::wstring& path);

// Runs the program with the arguments and waits for it; its exit code. Raises InstallError when the
// program cannot be started.
unsigned long RunAndWait(const std::wstring& path, std::wstring_view arguments);
