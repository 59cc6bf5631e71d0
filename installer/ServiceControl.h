#pragma once
// The state of the site's service and control panel, and starting the service.
#include <string>
#include <string_view>

// Whether the service runs now; false when it does not exist or is starting, stopping or paused.
// Raises SystemError.
bool IsServiceRunning(std::wstring_view serviceName);

// Whether the site's control panel is open: its mutex exists or its dialog window is found. Never fails.
bool IsControlPanelOpen(std::wstring_view siteName);

// Asks the service control manager to start the selected site's service, without waiting for it to run.
// Raises SystemError.
void StartSiteService();
