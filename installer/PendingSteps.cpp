/*
 * Stands in for the installer window: reaching it throws an error whose text ends with the step's
 * name.
 */
#include "installer/PendingSteps.h"

#include "core/InstallerState.h"

PendingStepError::PendingStepError(std::wstring_view stepName)
    : WStrException(std::wstring(TextPrefix) + std::wstring(stepName))
{
}

namespace PendingSteps
{
INT_PTR ShowInstallerWindow(InstallerWindowData&) { throw PendingStepError(L"ShowInstallerWindow"); }
}
