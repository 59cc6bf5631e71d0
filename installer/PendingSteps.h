#pragma once
// Installation steps whose implementation has not been added yet. Each stands in for the real function or
// operation under the same name and stops the run, when it is reached, with an exception naming the step.
// Adding the real step means deleting its entry here (class or function and its using-declaration) and
// including the real header in installer/InstallationRun.cpp.
#include <windows.h>
#include <string>
#include <string_view>
#include "foundation/WException.h"
#include "core/ExistingInstallation.h"

// Raised by a step that is not available; the run ends with 150.
class PendingStepError : public WStrException
{
public:
    static constexpr std::wstring_view TextPrefix = L"Installation step not available yet: ";
    explicit PendingStepError(std::wstring_view stepName);
};

namespace PendingSteps
{
// The installer window: edits acceptEULA, installDir and startControlPanel in place; returns IDOK or IDCANCEL.
struct InstallerWindowData
{
    bool& acceptEULA;
    std::wstring& installDir;
    bool& startControlPanel;
    const ExistingInstallations& installations;
};
INT_PTR ShowInstallerWindow(InstallerWindowData& data);
}

using PendingSteps::InstallerWindowData;
using PendingSteps::ShowInstallerWindow;
