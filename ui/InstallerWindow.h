#pragma once
// The installer window: licence agreement, existing sites, the choice of a new site and its location.
#include <windows.h>
#include <string>
#include "core/ExistingInstallation.h"

// The caller's values, which the window edits in place.
struct InstallerWindowData
{
    bool& acceptEULA;
    std::wstring& installDir;
    bool& startControlPanel;
    const ExistingInstallations& installations;
};

// Shows the window modally (dialog resource 103, no owner): IDOK after an Install click whose choice passed
// the checks, IDCANCEL after Cancel, Escape or the close box. An exception raised while the window handles
// a message ends the window and is raised again here; a window that cannot be created raises SystemError.
INT_PTR ShowInstallerWindow(InstallerWindowData& data);
