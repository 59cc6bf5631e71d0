// The configuration tool's COM class registration: the class, its local server (this executable) and
// its ProgID, under HKEY_LOCAL_MACHINE\SOFTWARE\Classes.
#pragma once

#include <string>
#include <string_view>

namespace ComRegistrationName {
inline constexpr std::wstring_view ClassId = L"{5B0E2C71-8D4A-4F3B-9E61-2A7C4D9F1E05}";
inline constexpr std::wstring_view ProgId = L"TssCfgManip.TssCfg";
inline constexpr std::wstring_view Description = L"Tandrel SSH Server configuration object";
inline constexpr std::wstring_view ClassesKey = L"SOFTWARE\\Classes";
} // namespace ComRegistrationName

// Writes the class with LocalServer32 = the quoted executable path. Raises WException.
void RegisterComServer(const std::wstring& executable);

// Gives up the class when its LocalServer32 names this executable (or nothing): hands it over to another
// installed site's copy (OtherInstalledSiteServer) when one remains, else removes the class and the ProgID.
// A registration of another site's copy is left alone. Raises WException when a key cannot be written or
// deleted.
void UnregisterComServer(const std::wstring& executable);
