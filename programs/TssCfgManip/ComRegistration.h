// The configuration tool's COM registration under HKEY_LOCAL_MACHINE\SOFTWARE\Classes, in both registry views
// so that 32-bit and 64-bit clients reach the class: the class (its local server is this executable), its
// ProgID, its AppID with the launch and access permissions, the type library (a resource of the executable)
// and the dual interface, marshaled by the automation marshaler.
#pragma once

#include <string>
#include <string_view>

namespace ComRegistrationName {
inline constexpr std::wstring_view ClassId = L"{5B0E2C71-8D4A-4F3B-9E61-2A7C4D9F1E05}";
// The class's own AppID.
inline constexpr std::wstring_view AppId = ClassId;
inline constexpr std::wstring_view InterfaceId = L"{5B0E2C71-8D4A-4F3B-9E61-2A7C4D9F1E03}";
inline constexpr std::wstring_view LibraryId = L"{5B0E2C71-8D4A-4F3B-9E61-2A7C4D9F1E04}";
inline constexpr std::wstring_view LibraryVersion = L"1.0";
inline constexpr std::wstring_view ProgId = L"TssCfgManip.TssCfg";
inline constexpr std::wstring_view Description = L"Tandrel SSH Server configuration object";
inline constexpr std::wstring_view LibraryDescription = L"Tandrel SSH Server configuration 1.0";
inline constexpr std::wstring_view InterfaceName = L"ITssCfg";
// The automation marshaler (oleaut32's PSOAInterface).
inline constexpr std::wstring_view AutomationMarshaler = L"{00020424-0000-0000-C000-000000000046}";
inline constexpr std::wstring_view ClassesKey = L"SOFTWARE\\Classes";
// Launch and access: Administrators and SYSTEM, on this machine only (COM_RIGHTS_EXECUTE, _EXECUTE_LOCAL and,
// for launching, _ACTIVATE_LOCAL).
inline constexpr std::wstring_view LaunchPermission = L"O:BAG:BAD:(A;;0xb;;;BA)(A;;0xb;;;SY)";
inline constexpr std::wstring_view AccessPermission = L"O:BAG:BAD:(A;;0x3;;;BA)(A;;0x3;;;SY)";
} // namespace ComRegistrationName

// Writes every registration for the executable. Raises WException.
void RegisterComServer(const std::wstring& executable);

// Gives up the class when its LocalServer32 names this executable (or nothing): removes every registration,
// then hands the class over to another installed site's copy (OtherInstalledSiteServer) when one remains,
// registered in full when that copy serves the class, else (an older version) as that version registers it:
// the class and the ProgID only. A registration of another site's copy is left alone. Raises WException when
// a key cannot be written or deleted.
void UnregisterComServer(const std::wstring& executable);

// Whether the executable serves the class: it carries the type library.
bool ServesConfigClass(const std::wstring& executable);
