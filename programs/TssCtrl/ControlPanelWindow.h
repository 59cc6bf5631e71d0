// The control panel's dialog: titled site name + " Control Panel", it shows the service's state and
// starts or stops it. While it is open the process holds the mutex "Local\" + that title.
#pragma once

#include <windows.h>

#include <string>

// Shows the panel until it is closed; another panel of the same site that is already open is brought to
// the front instead. The exit code: 0, or 1 when the dialog could not be shown.
DWORD RunControlPanel(const std::wstring& siteName, bool minimised);
