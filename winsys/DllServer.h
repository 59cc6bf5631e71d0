#pragma once
// Calling a DLL server's registration entry (DllRegisterServer, DllUnregisterServer).
#include <string>

// Loads the DLL by its full path (the libraries it needs come from its own folder, never the caller's),
// calls the export and unloads it. Raises InstallError when the DLL or the export cannot be found or the
// export returns a failure HRESULT ("DllRegisterServer() failed: ...").
void CallDllServerEntry(const std::wstring& path, const char* exportName);
