// The server's life as a Windows service: reports RUNNING, waits for stop or shutdown, reports STOPPED.
#pragma once

#include <string>

enum class DispatchResult
{
    Ran,
    NotStartedByServiceManager
};

// Connects to the service control manager and runs the service until it is stopped. When the program
// was not started by the service control manager, returns NotStartedByServiceManager at once.
DispatchResult RunAsService(const std::wstring& serviceName);
