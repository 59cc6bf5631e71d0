#pragma once
// The package's uninstaller unpacked into a new protected folder under the temporary folder, for removing
// an installation older than this installer.
#include <string>
#include <string_view>

namespace CopyUninstallerToTempText {
inline constexpr std::wstring_view CopyFailed = L"Copying ";
inline constexpr std::wstring_view CopyFailedEnd = L" to temporary path failed: ";
inline constexpr std::wstring_view DirNamePrefix = L"Tandrel-";
} // namespace CopyUninstallerToTempText

struct TempUninstaller
{
    std::wstring tempDir;
    std::wstring uninstallerPath;
};

// Creates "Tandrel-" + 8 random hexadecimal digits (RandomFolderName) in the temporary folder as a new
// protected folder (CreateProtectedTempFolder), unpacks
// the uninstaller (group 1) into it, stopping the decoding after it, and schedules the file and then the
// folder for deletion at the next restart. Raises SystemError or WStrException.
TempUninstaller CopyUninstallerToTemp();
