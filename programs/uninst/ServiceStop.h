// Stopping the site's service before its files are removed.
#pragma once

#include <string>

// Asks the service to stop and waits until it has; a service that does not exist or does not run counts
// as stopped. Raises SystemError, also when the service has not stopped within the wait.
void StopService(const std::wstring& serviceName);
