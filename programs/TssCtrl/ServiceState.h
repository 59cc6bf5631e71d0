// The site's service as the control panel shows and controls it.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace ServiceStateText {
inline constexpr std::wstring_view NotInstalled = L"not installed";
inline constexpr std::wstring_view Unknown = L"unknown";
} // namespace ServiceStateText

// SERVICE_RUNNING and the other states; 0 when the service does not exist or cannot be asked.
DWORD QueryServiceState(const std::wstring& serviceName);

// "running", "stopped", ... for a state of QueryServiceState (0: "not installed").
std::wstring_view ServiceStateName(DWORD state);

// Ask the service control manager to start or stop the service; false (with GetLastError) on failure.
bool StartSiteServiceNow(const std::wstring& serviceName);
bool StopSiteServiceNow(const std::wstring& serviceName);
