#pragma once
// The volume a path lies on.
#include <windows.h>
#include <string>
#include <string_view>

namespace Ravix {

// The root path of the volume of path (null meaning "."), such as "C:\\". Raises SystemError.
std::wstring VolumeRootOf(const wchar_t* path);
// The file-system flags of that volume (FILE_PERSISTENT_ACLS, ...). Raises SystemError "GetVolumeInformationW()".
DWORD VolumeFlagsOf(const wchar_t* path);

// The root taken from the text of an absolute path: "C:\\" for "C:\\dir", "\\\\srv\\share\\" for
// "\\\\srv\\share\\dir"; empty for any other form. Used where GetVolumePathNameW does not exist.
std::wstring VolumeRootFromFullPath(std::wstring_view fullPath);

} // namespace Ravix
