#pragma once
// The check of -renameExistingDir against installDir and the existing installations.
#include <string>
#include "core/ExistingInstallation.h"

inline constexpr std::wstring_view RenameTargetExistsText =
    L"Cannot rename an existing directory because the target directory already exists.";
inline constexpr std::wstring_view RenameDifferentDriveText =
    L"The selected installation directory, and the directory pointed to by '-renameExistingDir', must reside "
    L"on the same drive.";
inline constexpr std::wstring_view RenameDifferentSiteText =
    L"The provided '-renameExistingDir' parameter points to an existing\ninstallation with a different site "
    L"name. The existing installation must be\nremoved before the specified directory can be re-used.";
inline constexpr std::wstring_view RenameTargetOccupiedText =
    L"Unable to rename existing directory: the target directory already exists, and is occupied by another "
    L"SSH Server installation.";

// Empty when renameExistingDir of the installer state is empty or acceptable for installDir; otherwise the
// message to print (the run then ends with exit code 116).
std::wstring ValidateRenameExistingDir(const ExistingInstallations& installations);
