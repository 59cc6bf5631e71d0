// The site's programs unregister themselves with their own switches before their files go.
#pragma once

#include <string>
#include <string_view>

namespace ProgramUnregistrationText {} // namespace ProgramUnregistrationText

// Runs "<path>" /unregserver and waits. Raises WException on a start failure or a non-zero exit code.
void UnregisterService(const std::wstring& path);

// An executable runs "<path>" /UnregServer; a DLL's DllUnregisterServer is called. Raises WException.
void UnregisterServer(const std::wstring& path);

// Runs the program with the arguments and waits for it; its exit code. Raises InstallError when the
// program cannot be started.
unsigned long RunAndWait(const std::wstring& path, std::wstring_view arguments);
